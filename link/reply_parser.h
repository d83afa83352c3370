// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the bytes gathered in RxBuffer into frames and acts on each: sets ReplyOk for the
// engine, decodes 03H replies by the register of the last request into DeviceState, reports
// exception replies. Runs on the UI thread while the engine thread waits for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/device_state.h"
#include "link/reply_view.h"
#include "link/request_builder.h"
#include "link/rx_buffer.h"

namespace velmax {

class ReplyParser {
 public:
  ReplyParser(RequestBuilder& builder, DeviceState& state, ReplyView& view, RxBuffer& rx);

  // Whole buffer first, then MAC-prefixed search records, then a stream scan by FindFrame.
  // Empties the buffer after every consumed or discarded parse; keeps a partial frame.
  void ParseReceived();
  // Acts on one intact frame by its function code.
  void DispatchFrame(const std::uint8_t* frame, std::size_t length);
  // Decodes one 03H reply by LastRequest.Register. Every read stays inside the frame.
  void DispatchReply(const std::uint8_t* frame, std::size_t length);

 private:
  void ParseBuffer();
  void ParseSearchRecords();
  void StoreWaveBlock(std::vector<float>& wave, std::uint16_t block, std::uint16_t reg,
                      std::uint16_t count, const std::uint8_t* frame, std::size_t length);
  void StoreWavePush(const std::uint8_t* frame, std::size_t length);
  void StoreSearchReply(const std::uint8_t* frame);
  void Log06H(const std::uint8_t* frame, std::size_t length);
  void Log10H(const std::uint8_t* frame, std::size_t length);

  RequestBuilder& builder_;
  DeviceState& state_;
  ReplyView& view_;
  RxBuffer& rx_;
};

}  // namespace velmax
