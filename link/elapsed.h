// SPDX-License-Identifier: GPL-3.0-or-later
// Milliseconds since a stamp of the 32-bit millisecond tick count.
#pragma once

#include <cstdint>

namespace velmax {

// The tick count wraps after about 49.7 days. A stamp larger than now means it has wrapped
// since; the distance is then counted up to 0xFFFFFFFF and on from 0, as the instrument's
// time limits have always been measured.
inline std::uint32_t ElapsedMs(std::uint32_t now, std::uint32_t stamp) {
  if (stamp > now) return (0xFFFFFFFFu - stamp) + now;
  return now - stamp;
}

}  // namespace velmax
