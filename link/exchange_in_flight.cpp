// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/exchange_in_flight.h"

#include <algorithm>

#include "core/register_map.h"

namespace velmax {

bool ReplyExpectation::Answers(const std::uint8_t* frame, std::size_t n) const {
  if (length == 0 || n != length) return false;
  return std::equal(head.begin(), head.begin() + head_bytes, frame);
}

bool ReplyExpectation::IsException(const std::uint8_t* frame, std::size_t n) const {
  return length != 0 && n == reg::kExceptionReplyBytes && frame[0] == reg::kSlaveAddress &&
         frame[1] == (Function() | reg::kExceptionBit);
}

void ExchangeInFlight::Record(std::uint16_t reg, const std::uint16_t* value,
                              const std::uint16_t* count, const std::uint16_t* data,
                              std::size_t words) {
  std::lock_guard<std::mutex> lock(mutex_);
  context_.Register = reg;
  if (value) context_.Value = *value;
  if (count) context_.Count = *count;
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
  reply_failed_.store(false);
  reply_ok_.store(0);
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
