// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/display_rules.h"

namespace velmax::scope {
namespace {

// The step for a half span: a tenth below 1, then one unit of each decade up to 1000.
double HeightStep(float h) {
  if (h <= 1.0f) return 0.1;
  if (h <= 10.0f) return 1.0;
  if (h <= 100.0f) return 10.0;
  if (h <= 1000.0f) return 100.0;
  return 1000.0;
}

}  // namespace

AxisLimits PlaceSpan(double span, int offset_position) {
  const double shift = span * (offset_position - kOffsetMiddle) * 0.01;
  return {shift - span * 0.5, shift + span * 0.5};
}

AxisLimits CurrentModeCh1Axis(int current_range) {
  return current_range == 0 ? AxisLimits{-10.0, 150.0} : AxisLimits{-10.0, 1500.0};
}

float HeightUp(float half_span) {
  if (!(half_span > 0.2f)) return half_span;
  return static_cast<float>(half_span - HeightStep(half_span));
}

float HeightDown(float half_span) {
  if (!(half_span > 0.0f)) return half_span;
  return static_cast<float>(half_span + HeightStep(half_span));
}

}  // namespace velmax::scope
