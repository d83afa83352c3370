// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts the byte stream of the serial link into request frames. Each request's length follows
// from its function code and header; bytes that cannot start a request are skipped one at a
// time, and a partial request left standing longer than the gap limit is discarded, so the
// stream always finds its way back to frame boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvane {

class RequestFramer {
 public:
  static constexpr std::uint64_t kGapLimitMs = 200;
  static constexpr std::size_t kMaxBuffered = 8192;

  void Append(const std::uint8_t* bytes, std::size_t n, std::uint64_t now_ms);
  // Takes the next complete intact request frame, if there is one.
  bool Next(std::vector<std::uint8_t>* frame, std::uint64_t now_ms);
  std::size_t Buffered() const { return buffer_.size(); }

 private:
  // Length of the request at the start of the buffer: > 0 found, 0 need more, -1 not a frame.
  long Measure() const;

  std::vector<std::uint8_t> buffer_;
  std::uint64_t last_byte_ms_ = 0;
};

// Length of a 65H request frame at the start of bytes: > 0 found, 0 need more, -1 not a frame.
// The frame carries bits 8-23 of the text length only, so every length the header allows is
// tried: the text ends with a 00 byte before the CRC.
long MeasureLuaTextFrame(const std::uint8_t* bytes, std::size_t n);

}  // namespace norvane
