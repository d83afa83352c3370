// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the cursor panel: level differences, the time between T1 and T2 and the
// frequency it stands for, and the levels under the pointer.
#pragma once

#include <QString>

namespace velmax::scope {

// The four cursors' stored values, single precision, 0 at start.
struct CursorState {
  float Y1Ch1 = 0;
  float Y1Ch2 = 0;
  float Y2Ch1 = 0;
  float Y2Ch2 = 0;
  float T1 = 0;  // microseconds
  float T2 = 0;
};

// "%0.3f" followed by the unit ("V" or "mA").
QString LevelDiffText(float difference, const char* unit);
// Whole microseconds of T2 - T1, the fraction dropped toward zero: "%dus".
QString TimeDiffText(float t1, float t2);
// 1000000 / (T2 - T1) as "%0.3fHz"; "0.000Hz" when T2 equals T1. No absolute value is taken.
QString FrequencyText(float t1, float t2);
// A level under the pointer, without unit: "%0.3f".
QString LevelText(double level);

}  // namespace velmax::scope
