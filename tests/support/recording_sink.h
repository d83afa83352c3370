// SPDX-License-Identifier: GPL-3.0-or-later
// A frame sink that keeps every frame handed to it, for checking what the builders send.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "link/request_builder.h"

namespace velmax::testing {

// Both send paths end in one private step that copies the frame, marks it as broadcast or not, and
// appends it in arrival order. A single mutex covers storing, reading and clearing. Hex builds
// byte vectors from text to compare frames with.
struct RecordedFrame {
  bool broadcast = false;
  std::vector<std::uint8_t> bytes;
};

class RecordingSink : public FrameSink {
 public:
  void SendFrame(const std::uint8_t* bytes, std::size_t n) override { Keep(false, bytes, n); }
  void BroadcastFrame(const std::uint8_t* bytes, std::size_t n) override { Keep(true, bytes, n); }

  // Returns a copy made under the lock, so later sends or a Clear leave the caller's list
  // unchanged.
  std::vector<RecordedFrame> Frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.clear();
  }

 private:
  void Keep(bool broadcast, const std::uint8_t* bytes, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back({broadcast, std::vector<std::uint8_t>(bytes, bytes + n)});
  }

  mutable std::mutex mutex_;
  std::vector<RecordedFrame> frames_;
};

// Parses "01 06 01 43" into bytes.
inline std::vector<std::uint8_t> Hex(const char* text) {
  std::vector<std::uint8_t> out;
  int nibbles = 0;
  unsigned value = 0;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // Separators are skipped without ending a pair, so "0 1" also gives 0x01.
    if (digit < 0) continue;
    value = value * 16 + static_cast<unsigned>(digit);
    // For "43", value goes 4, then 4 * 16 + 3 = 0x43; a lone last digit is dropped.
    if (++nibbles == 2) {
      out.push_back(static_cast<std::uint8_t>(value));
      nibbles = 0;
      value = 0;
    }
  }
  return out;
}

}  // namespace velmax::testing
