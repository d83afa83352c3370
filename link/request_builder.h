// SPDX-License-Identifier: GPL-3.0-or-later
// Builders of every request the program sends, with the context of the last request built.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>

#include "core/register_map.h"

namespace velmax {

// Where a finished frame goes: the selected link, or a UDP broadcast.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void SendFrame(const std::uint8_t* bytes, std::size_t n) = 0;
  virtual void BroadcastFrame(const std::uint8_t* bytes, std::size_t n) = 0;
};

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

  std::uint8_t Function() const { return head[1]; }
  // True when the frame of `n` bytes (CRC already checked) is the awaited answer.
  bool Answers(const std::uint8_t* frame, std::size_t n) const;
  // True when it is the exception reply to the awaited request.
  bool IsException(const std::uint8_t* frame, std::size_t n) const;
};

using MacAddress = std::array<std::uint8_t, 6>;
constexpr MacAddress kAllInstruments{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Builds one frame per call, records the request in LastRequest, clears ReplyOk and hands
// the frame to the sink. Safe to call from the engine thread and the UI thread at once: the
// context is one locked record (last writer wins), ReplyOk is atomic, and every frame is
// built in a buffer of the calling thread's own.
class RequestBuilder {
 public:
  explicit RequestBuilder(FrameSink& sink) : sink_(sink) {}

  void Request03H(std::uint16_t reg, std::uint16_t count);
  void Request06H(std::uint16_t reg, std::uint16_t value);
  // words holds count words. Above kMaxWriteRegisters nothing is sent and nothing changes.
  void Request10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words);
  // elements holds (count + 7) / 8 coil bytes, one per element; the low byte of each is sent.
  void Request0FH(std::uint16_t first_coil, std::uint16_t count, const std::uint16_t* elements);
  void Broadcast03H(const MacAddress& mac, std::uint16_t reg, std::uint16_t count);
  void Broadcast10H(const MacAddress& mac, std::uint16_t reg, std::uint16_t count,
                    const std::uint16_t* words);
  void Request64H(std::uint32_t total, std::uint32_t offset, std::uint32_t length,
                  const std::uint8_t* bytes);
  void Request65H(const std::uint8_t* text, std::uint32_t length);
  // Sends an area of area_length bytes whose first `valid` bytes come from bytes.
  void Request15H(std::uint8_t length_byte, std::uint16_t record, std::uint16_t area_length,
                  std::uint16_t valid, const std::uint8_t* bytes);

  RequestContext LastRequest() const;
  std::uint16_t LastRegister() const;
  std::uint16_t LastCount() const;
  // The engine's idle step copies a posted command into the context without sending.
  void SetLastRequest(std::uint16_t reg, std::uint16_t value, std::uint16_t count,
                      const std::uint16_t* data, std::size_t words);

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

  ReplyExpectation Expected() const;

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
  void Record(std::uint16_t reg, const std::uint16_t* value, const std::uint16_t* count,
              const std::uint16_t* data, std::size_t words);
  // Clears ReplyOk and the exception mark and sets what the new request awaits.
  void Await(std::uint32_t length, std::initializer_list<std::uint8_t> head, bool search = false);

  FrameSink& sink_;
  mutable std::mutex context_mutex_;
  RequestContext context_;
  std::atomic<std::uint8_t> reply_ok_{0};
  std::atomic<bool> reply_failed_{false};
  std::atomic<std::uint8_t> exception_code_{0};
  ReplyExpectation expected_;  // under context_mutex_
  static constexpr std::uint32_t kStoredMark = 0x10000;
  std::atomic<std::uint32_t> wave_block_stored_{0};
};

}  // namespace velmax
