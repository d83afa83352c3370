// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's real-time clock: it keeps time from the date written into it.
#pragma once

#include <array>
#include <cstdint>

#include "sim/sim_clock.h"

namespace norvane {

// Year, month, day, hour, minute, second, as the six clock registers hold them.
using CivilTime = std::array<std::uint16_t, 6>;

bool CivilTimeValid(const CivilTime& t);
// Seconds since 1970-01-01 00:00:00 of a valid civil time (no time zone involved).
std::int64_t SecondsFromCivil(const CivilTime& t);
CivilTime CivilFromSeconds(std::int64_t seconds);

class RealTimeClock {
 public:
  RealTimeClock(const SimClock& clock, const CivilTime& start);
  CivilTime Now() const;
  // Sets the clock; the current second starts counting at the moment of the write.
  bool Set(const CivilTime& t);

 private:
  const SimClock& clock_;
  std::int64_t base_seconds_ = 0;
  std::uint64_t base_ms_ = 0;
};

}  // namespace norvane
