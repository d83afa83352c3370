// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange in flight: the request built last (LastRequest), what its answer must look
// like, and how far it has come (ReplyOk, ReplyFailed with the exception code, the wave block
// stored). The request builders open an exchange, the reply parser settles it, and the
// command engine asks it whether the answer it waits for has come. Safe from the engine
// thread and the UI thread at once: the request and its expectation are one locked record
// (last writer wins), the marks are atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>

namespace velmax {

constexpr std::size_t kRequestDataWords = 1024;

// Context of the most recent request built. A reply carries no request identity, so the
// decoder interprets it by this record.
struct RequestContext {
  std::uint16_t Register = 0;
  std::uint16_t Value = 0;
  std::uint16_t Count = 0;
  std::array<std::uint16_t, kRequestDataWords> Data{};
};

// The answer the request in flight awaits: its length and the bytes it must start with
// (slave, function, and what the reply repeats of the request). A reply carries no request
// identity, so this is what tells the answer from a late, doubled or stray frame.
struct ReplyExpectation {
  std::uint16_t length = 0;  // bytes of the whole reply, CRC included; 0: nothing awaited
  std::uint8_t head_bytes = 0;
  std::array<std::uint8_t, 6> head{};
  bool search = false;  // identity replies of every instrument, also MAC-prefixed

  // Answers that repeat the request (the frame rules fix no single length for them): any
  // intact read of the function once the read is complete, taken at once when it is the whole
  // request or its first `prefix_length` - 2 bytes with a CRC of their own. `checked` marks
  // the bytes of the first ten that name the request (slave, function, record or register):
  // a repeating answer must carry those it reaches unchanged.
  bool repeats = false;
  std::uint16_t echo_length = 0;    // the whole request
  std::uint16_t prefix_length = 0;  // 0: no such shape
  std::uint16_t checked = 0;
  std::array<std::uint8_t, 10> request_head{};
  // A shape is taken before the read is complete only when the request's own first bytes of
  // that length fail the CRC: then a longer answer still arriving can never pass for it.
  bool length_early = true;
  bool prefix_early = true;

  std::uint8_t Function() const { return head[1]; }
  // For an answer that may repeat the request: the length of the frame at the start of
  // `bytes` (n of them, bytes[1] the awaited function), > 0 a frame of that length, 0 more
  // bytes may still make one, -1 none starts here. `complete` says no more bytes of this read
  // will come.
  int AnswerAt(const std::uint8_t* bytes, std::size_t n, bool complete) const;
  // True when the frame of `n` bytes (CRC already checked) is the awaited answer.
  bool Answers(const std::uint8_t* frame, std::size_t n) const;
  // True when it is the exception reply to the awaited request.
  bool IsException(const std::uint8_t* frame, std::size_t n) const;
};

class ExchangeInFlight {
 public:
  // A request is being built: its register, and those of value, count and data that are
  // given (the others keep what the last request left).
  void Record(std::uint16_t reg, const std::uint16_t* value, const std::uint16_t* count,
              const std::uint16_t* data, std::size_t words);
  // Its answer must be `length` bytes starting with `head`. Clears ReplyOk and the exception
  // mark: the new exchange has not been answered yet.
  void Await(std::uint32_t length, std::initializer_list<std::uint8_t> head, bool search = false);
  // The answer may also repeat the request (`n` bytes, CRC included), as ReplyExpectation says.
  void AlsoRepeating(const std::uint8_t* request, std::size_t n, std::uint16_t checked,
                     std::size_t prefix = 0);

  RequestContext LastRequest() const;
  std::uint16_t LastRegister() const;
  std::uint16_t LastCount() const;
  // The engine's idle step copies a posted command into the context without sending.
  void SetLastRequest(std::uint16_t reg, std::uint16_t value, std::uint16_t count,
                      const std::uint16_t* data, std::size_t words);
  ReplyExpectation Expected() const;

  std::uint8_t ReplyOk() const { return reply_ok_.load(); }
  void SetReplyOk(std::uint8_t value) { reply_ok_.store(value); }
  // The instrument answered the request in flight with an exception: the exchange is over.
  bool ReplyFailed() const { return reply_failed_.load(); }
  // `code` is the exception code the instrument gave (the byte after the function).
  void SetReplyFailed(std::uint8_t code = 0) {
    exception_code_.store(code);
    reply_failed_.store(true);
  }
  std::uint8_t ExceptionCode() const { return exception_code_.load(); }

  // A reply carries no register, so ReplyOk alone cannot tell a wave block from a late or
  // stray echo. The decoder notes the block it stored in full (before it sets ReplyOk); the
  // engine clears the note before it asks for a block and counts the block only when the
  // note names it.
  void NoteWaveBlockStored(std::uint16_t reg) { wave_block_stored_.store(kStoredMark | reg); }
  void ClearWaveBlockStored() { wave_block_stored_.store(0); }
  bool WaveBlockStored(std::uint16_t reg) const {
    return wave_block_stored_.load() == (kStoredMark | reg);
  }

 private:
  mutable std::mutex mutex_;
  RequestContext context_;
  ReplyExpectation expected_;  // under mutex_
  std::atomic<std::uint8_t> reply_ok_{0};
  std::atomic<bool> reply_failed_{false};
  std::atomic<std::uint8_t> exception_code_{0};
  static constexpr std::uint32_t kStoredMark = 0x10000;
  std::atomic<std::uint32_t> wave_block_stored_{0};
};

}  // namespace velmax
