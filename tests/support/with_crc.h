// SPDX-License-Identifier: GPL-3.0-or-later
// A Modbus RTU frame written by hand in a test, completed with its CRC (low byte first).
#pragma once

#include <cstdint>
#include <vector>

#include "link/modbus_frames.h"

namespace velmax::testing {

// Appends the CRC of the whole frame.
inline std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> frame) {
  const std::uint16_t crc = Crc16Modbus(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

}  // namespace velmax::testing
