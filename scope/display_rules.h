// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic behind the vertical axes of Chart1: range and offset placement, the axes of
// the high-side current mode, and the height steps of the CH1 view.
#pragma once

namespace velmax::scope {

struct AxisLimits {
  double minimum;
  double maximum;
  bool operator==(const AxisLimits& o) const {
    return minimum == o.minimum && maximum == o.maximum;
  }
};

// Offset bars run 0 .. 100; the middle leaves the axis centred on 0.
constexpr int kOffsetMiddle = 50;

// A span centred on 0 and shifted by (position - 50) % of itself.
AxisLimits PlaceSpan(double span, int offset_position);

// Axes in the high-side current mode: CH1 in milliamperes by the current range ("120mA" is
// item 0, "1.2A" item 1), CH2 fixed.
AxisLimits CurrentModeCh1Axis(int current_range);
constexpr AxisLimits kCurrentModeCh2Axis{-2.0, 36.0};
// Limits with both ends multiplied by a probe's factor.
constexpr AxisLimits Scaled(AxisLimits limits, double factor) {
  return {limits.minimum * factor, limits.maximum * factor};
}
constexpr int kHighSideCurrentMode = 1;
constexpr int kLowSpeedMode = 2;

// One press of "高度+" (a smaller half span, down to about 0.2) and of "高度-" (a larger one),
// in single precision as the height state is kept. The steps are not inverse of each other.
float HeightUp(float half_span);
float HeightDown(float half_span);

}  // namespace velmax::scope
