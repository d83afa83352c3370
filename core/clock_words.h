// SPDX-License-Identifier: GPL-3.0-or-later
// The six clock registers 0x0180-0x0185 that "同步时钟" writes: year, month, day, hour,
// minute, second of the local time; milliseconds are not sent.
#pragma once

#include <array>
#include <cstdint>

#include "core/register_map.h"

namespace velmax {

using ClockWords = std::array<std::uint16_t, reg::kClockCount>;

inline ClockWords ClockWordsOf(int year, int month, int day, int hour, int minute, int second) {
  return {static_cast<std::uint16_t>(year),   static_cast<std::uint16_t>(month),
          static_cast<std::uint16_t>(day),    static_cast<std::uint16_t>(hour),
          static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second)};
}

}  // namespace velmax
