// SPDX-License-Identifier: GPL-3.0-or-later
// The oscilloscope's fixed tables: sample rates, capture depths and the half spans of the
// input ranges, by the item index that also goes to the instrument.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/language.h"

namespace velmax::scope {

constexpr int kRateCount = 17;
constexpr std::array<double, kRateCount> kSampleRates = {
    100,    200,    500,    1000,    2000,    5000,    10000,    20000,   50000,
    100000, 200000, 500000, 1000000, 2000000, 5000000, 10000000, 20000000};
constexpr int kDefaultRateIndex = 12;  // "1M"

// Samples per channel of depth index i: 1024 << i for i = 0 .. kDepthCount - 1; the depth
// box offers the first kDepthItems.
constexpr int kDepthCount = 10;
constexpr int kDepthItems = 5;

// Half of the vertical span of a channel's axis, in volts, per range item. The first range is
// labelled 13.8 V but its axis spans 14 V either way.
constexpr int kRangeCount = 8;
constexpr std::array<double, kRangeCount> kFullScale = {14.0, 6.4, 3.2, 1.6, 0.8, 0.4, 0.2, 0.1};

// The trigger boxes' items and the two trigger bars, by the index or position that goes to
// the instrument; the other boxes' items are in acquisition_items.h. The window's controls and
// the command line's options use these.
constexpr std::array<std::string_view, 2> kTriggerChannelItems = {"CH1", "CH2"};
constexpr std::array<std::string_view, 3> kTriggerModeItems = {
    VX_TEXT("自动触发"), VX_TEXT("普通触发"), VX_TEXT("单次触发")};
constexpr int kTriggerModeSingle = 2;  // "单次触发"
constexpr std::array<std::string_view, 2> kTriggerEdgeItems = {VX_TEXT("下降沿"),
                                                               VX_TEXT("上升沿")};
constexpr int kTriggerLevelMax = 65535;  // ScrollBarTrigLevel
constexpr int kTriggerLevelStart = 32767;
constexpr int kTriggerPositionMax = 100;  // ScrollBarTrigPos, percent
constexpr int kTriggerPositionStart = 50;

// The trigger level's position as a level of the trigger channel: 0 ... 65535 spans the
// channel's range from -full_scale to +full_scale (32767 is mid scale, about 0 V).
inline double TriggerLevelVolts(int level, double full_scale) {
  return (static_cast<double>(level) / kTriggerLevelMax * 2.0 - 1.0) * full_scale;
}

// Samples per second of a rate item; an index outside the table counts as the first item.
inline double SampleRate(int rate_index) {
  if (rate_index < 0 || rate_index >= kRateCount) rate_index = 0;
  return kSampleRates[static_cast<std::size_t>(rate_index)];
}

// Microseconds between two samples at a rate item (10000 at 100/s, 0.05 at 20M).
inline double TimeStepUs(int rate_index) { return 1000000.0 / SampleRate(rate_index); }

// Samples per channel of a depth item; an index outside the table counts as the first item.
inline std::uint32_t DepthSamples(int depth_index) {
  if (depth_index < 0 || depth_index >= kDepthCount) depth_index = 0;
  return 1024u << depth_index;
}

}  // namespace velmax::scope
