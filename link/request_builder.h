// SPDX-License-Identifier: GPL-3.0-or-later
// Builders of every request the program sends. Each opens the exchange in flight (what was
// asked, what the answer must look like) and hands the frame to the sink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/register_map.h"
#include "link/exchange_in_flight.h"

namespace velmax {

// Where a finished frame goes: the selected link, or a UDP broadcast.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void SendFrame(const std::uint8_t* bytes, std::size_t n) = 0;
  virtual void BroadcastFrame(const std::uint8_t* bytes, std::size_t n) = 0;
};

using MacAddress = std::array<std::uint8_t, 6>;
constexpr MacAddress kAllInstruments{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Builds one frame per call, records the request in the exchange in flight (LastRequest, the
// expected answer, ReplyOk cleared) and hands the frame to the sink. Safe to call from the
// engine thread and the UI thread at once: every frame is built in a buffer of the calling
// thread's own, and the exchange is safe from both.
class RequestBuilder {
 public:
  RequestBuilder(FrameSink& sink, ExchangeInFlight& exchange) : sink_(sink), exchange_(exchange) {}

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

 private:
  void SendRepeatable(const std::uint8_t* frame, std::size_t n, std::uint16_t checked,
                      std::size_t prefix = 0);

  FrameSink& sink_;
  ExchangeInFlight& exchange_;
};

}  // namespace velmax
