// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchange_in_flight.h"

#include <algorithm>

#include "core/register_map.h"
#include "link/modbus_frames.h"

namespace velmax {

namespace {

// Keeps the latest request and the shape of its answer under one mutex, and tests received bytes
// against that shape. Await replaces the whole expectation, so AlsoRepeating, which widens it, has
// to come after. Expected hands out a copy, so matching runs without the lock.
constexpr std::size_t kCrcBytes = 2;
// Longer than any request the program builds: no repeating answer is longer.
constexpr std::size_t kLongestAnswer = 2048;

}  // namespace

bool ReplyExpectation::Answers(const std::uint8_t* frame, std::size_t n) const {
  if (length == 0) return false;
  // At the fixed length the head alone decides; the repeating rules below are not tried.
  if (n == length) return std::equal(head.begin(), head.begin() + head_bytes, frame);
  if (!repeats || n < 2 + kCrcBytes || n > kLongestAnswer) return false;
  // The frame's own CRC is left out of the comparison. A 5-byte frame carries 3 request bytes, so
  // with checked 0x000F only bytes 0 to 2 are compared and bit 3 is passed over.
  const std::size_t carried = std::min(n - kCrcBytes, request_head.size());
  for (std::size_t i = 0; i < carried; ++i) {
    if ((checked >> i & 1) != 0 && frame[i] != request_head[i]) return false;
  }
  return frame[0] == head[0] && frame[1] == head[1];
}

bool ReplyExpectation::IsException(const std::uint8_t* frame, std::size_t n) const {
  return length != 0 && n == reg::kExceptionReplyBytes && frame[0] == reg::kSlaveAddress &&
         frame[1] == (Function() | reg::kExceptionBit);
}

// A short shape that passes the CRC is a frame of its own (TakeFrame tells whether it answers:
// a late acknowledgement of the block before does not); a longer answer still arriving cannot
// pass for it, as the early marks say.
int ReplyExpectation::AnswerAt(const std::uint8_t* bytes, std::size_t n, bool complete) const {
  // A length of 0 means the shape does not exist, and a shape longer than the bytes received is
  // not tested yet.
  auto intact = [&](std::size_t l) { return l != 0 && n >= l && CrcOk(bytes, l); };
  if (length_early && intact(length)) return length;
  if (prefix_early && intact(prefix_length)) return prefix_length;
  if (intact(echo_length)) return echo_length;
  // While the read goes on, 0 asks for more bytes, but from 2048 on the answer is -1, so an
  // unmatched start cannot hold the parser forever.
  if (!complete) return n < kLongestAnswer ? 0 : -1;
  return intact(n) ? static_cast<int>(n) : -1;
}

void ExchangeInFlight::Record(std::uint16_t reg, const std::uint16_t* value,
                              const std::uint16_t* count, const std::uint16_t* data,
                              std::size_t words) {
  std::lock_guard<std::mutex> lock(mutex_);
  context_.Register = reg;
  if (value) context_.Value = *value;
  if (count) context_.Count = *count;
  // At most 1024 words are copied. A shorter request overwrites only the front, so words past its
  // count are left from earlier ones.
  if (data) std::copy_n(data, std::min(words, kRequestDataWords), context_.Data.begin());
}

void ExchangeInFlight::SetLastRequest(std::uint16_t reg, std::uint16_t value, std::uint16_t count,
                                      const std::uint16_t* data, std::size_t words) {
  Record(reg, &value, &count, data, words);
}

void ExchangeInFlight::Await(std::uint32_t length, std::initializer_list<std::uint8_t> head,
                             bool search) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_ = ReplyExpectation{};
    expected_.length = static_cast<std::uint16_t>(length);
    expected_.head_bytes = static_cast<std::uint8_t>(std::min(head.size(), expected_.head.size()));
    std::copy_n(head.begin(), expected_.head_bytes, expected_.head.begin());
    expected_.search = search;
  }
  // The exception code is not reset here, so it means something only while ReplyFailed is true.
  reply_failed_.store(false);
  reply_ok_.store(0);
}

void ExchangeInFlight::AlsoRepeating(const std::uint8_t* request, std::size_t n,
                                     std::uint16_t checked, std::size_t prefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  ReplyExpectation& e = expected_;
  e.repeats = true;
  e.echo_length = static_cast<std::uint16_t>(n);
  // The stored length includes the CRC: a prefix of 6 gives 8, while 0 stays 0 and switches the
  // shape off.
  e.prefix_length = static_cast<std::uint16_t>(prefix ? prefix + kCrcBytes : 0);
  e.checked = checked;
  std::copy_n(request, std::min(n, e.request_head.size()), e.request_head.begin());
  // Say the fixed answer has 8 bytes and the request 20. If the request's first 8 bytes pass the
  // CRC by themselves, a full echo arriving in pieces would look finished after 8, so that length
  // must then wait for the read to complete.
  e.length_early = !(n >= e.length && CrcOk(request, e.length));
  e.prefix_early = !(n >= e.prefix_length && CrcOk(request, e.prefix_length));
}

ReplyExpectation ExchangeInFlight::Expected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return expected_;
}

RequestContext ExchangeInFlight::LastRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return context_;
}

std::uint16_t ExchangeInFlight::LastRegister() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return context_.Register;
}

std::uint16_t ExchangeInFlight::LastCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return context_.Count;
}

}  // namespace velmax
