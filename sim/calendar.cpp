// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/calendar.h"

namespace norvane {

namespace {

// Converts between civil dates and seconds since 1970, and runs a clock on top of that. Setting
// the clock stores the date as seconds together with the simulated clock's milliseconds at that
// moment; reading it adds the whole seconds passed since then and converts back. Both directions
// pass through a day count relative to 1970-01-01.
bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, by counting in 400-year eras.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day
  // last: 1 March has doy 0, 29 February doy 365.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

}  // namespace

bool CivilTimeValid(const CivilTime& t) {
  // The month is checked here, before DaysInMonth uses it as an index.
  if (t[0] < 1970 || t[1] < 1 || t[1] > 12) return false;
  if (t[2] < 1 || t[2] > DaysInMonth(t[0], t[1])) return false;
  return t[3] < 24 && t[4] < 60 && t[5] < 60;
}

std::int64_t SecondsFromCivil(const CivilTime& t) {
  return DaysFromCivil(t[0], t[1], t[2]) * 86400 + t[3] * 3600 + t[4] * 60 + t[5];
}

CivilTime CivilFromSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Division truncates towards zero, so times before 1970 need this step: -1 becomes day -1 with
  // rest 86399, which is 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  return {static_cast<std::uint16_t>(y),
          static_cast<std::uint16_t>(m),
          static_cast<std::uint16_t>(d),
          static_cast<std::uint16_t>(rest / 3600),
          static_cast<std::uint16_t>(rest / 60 % 60),
          static_cast<std::uint16_t>(rest % 60)};
}

RealTimeClock::RealTimeClock(const SimClock& clock, const CivilTime& start) : clock_(clock) {
  if (!Set(start)) Set({2025, 1, 1, 0, 0, 0});
}

CivilTime RealTimeClock::Now() const {
  const std::uint64_t elapsed_ms = clock_.NowMs() - base_ms_;
  return CivilFromSeconds(base_seconds_ + static_cast<std::int64_t>(elapsed_ms / 1000));
}

bool RealTimeClock::Set(const CivilTime& t) {
  // A refused date leaves the running clock untouched.
  if (!CivilTimeValid(t)) return false;
  base_seconds_ = SecondsFromCivil(t);
  base_ms_ = clock_.NowMs();
  return true;
}

}  // namespace norvane
