// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/cursor_text.h"

#include <cmath>
#include <limits>

namespace velmax::scope {

QString LevelDiffText(float difference, const char* unit) {
  return QString::asprintf("%0.3f%s", static_cast<double>(difference), unit);
}

QString TimeDiffText(float t1, float t2) {
  const float d = t2 - t1;
  // Times come from chart coordinates: keep an absurd span inside the integer's range
  // instead of converting out of range.
  double whole = std::trunc(static_cast<double>(d));
  if (!std::isfinite(whole)) whole = 0;
  constexpr double kMax = std::numeric_limits<int>::max();
  constexpr double kMin = std::numeric_limits<int>::min();
  if (whole > kMax) whole = kMax;
  if (whole < kMin) whole = kMin;
  return QString::asprintf("%dus", static_cast<int>(whole));
}

QString FrequencyText(float t1, float t2) {
  if (t2 == t1) return QString::asprintf("%0.3fHz", 0.0);
  const float d = t2 - t1;
  return QString::asprintf("%0.3fHz", 1000000.0f / d);
}

QString LevelText(double level) { return QString::asprintf("%0.3f", level); }

}  // namespace velmax::scope
