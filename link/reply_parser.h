// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the bytes gathered in RxBuffer into frames and acts on each: sets ReplyOk for the
// engine, decodes 03H replies by the register of the last request into DeviceState, reports
// exception replies. Runs on the engine thread; the view queues what it shows.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "link/device_state.h"
#include "link/exchange_in_flight.h"
#include "link/reply_view.h"
#include "link/rx_buffer.h"

namespace velmax {

class ReplyParser {
 public:
  ReplyParser(ExchangeInFlight& in_flight, DeviceState& state, ReplyView& view, RxBuffer& rx);

  // Cuts the buffer into frames, resynchronising byte by byte, and acts on the answer to the
  // request in flight. A frame still arriving is kept, unless `flush` says no more bytes of
  // it will come (a whole datagram, or the inter-byte gap of the serial port has passed):
  // then what cannot be a frame is dropped. Runs on the engine thread.
  void ParseReceived(bool flush = false);
  // Acts on one intact frame by its function code.
  void DispatchFrame(const std::uint8_t* frame, std::size_t length);
  // Decodes one 03H reply by LastRequest.Register. Every read stays inside the frame.
  void DispatchReply(const std::uint8_t* frame, std::size_t length);
  // A new search or "清屏" forgets the instruments found (DeviceCount 0). Any thread: the
  // table is emptied on the engine thread before the next search reply is stored.
  void ForgetDevices() { forget_devices_.store(true); }

 private:
  void ParseBuffer(bool flush);
  int FrameAt(const ReplyExpectation& expected, const std::uint8_t* bytes, std::size_t n,
              bool flush) const;
  void TakeFrame(const ReplyExpectation& expected, const std::uint8_t* frame, std::size_t length);
  void StoreWaveBlock(std::vector<float>& wave, std::uint16_t block, std::uint16_t reg,
                      std::uint16_t count, const std::uint8_t* frame, std::size_t length);
  void StoreWavePush(const std::uint8_t* frame, std::size_t length);
  void StoreSearchReply(const std::uint8_t* frame);
  void Log06H(const std::uint8_t* frame, std::size_t length);
  void Log10H(const std::uint8_t* frame, std::size_t length);

  ExchangeInFlight& in_flight_;
  DeviceState& state_;
  ReplyView& view_;
  RxBuffer& rx_;
  std::atomic<bool> forget_devices_{false};
};

}  // namespace velmax
