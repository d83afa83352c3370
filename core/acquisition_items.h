// SPDX-License-Identifier: GPL-3.0-or-later
// The acquisition choices as the window names them (rate, depth, range, measuring mode and
// current range items), by the item index that also goes to the instrument. Qt-free, so that
// the capture file, the measurements and the command line speak the window's words.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/language.h"
#include "core/scope_tables.h"

namespace velmax::items {

constexpr int kRateCount = scope::kRateCount;
constexpr std::array<std::string_view, kRateCount> kRateItems = {
    "100",  "200",  "500",  "1K", "2K", "5K", "10K", "20K", "50K",
    "100K", "200K", "500K", "1M", "2M", "5M", "10M", "20M"};
inline constexpr const std::array<double, kRateCount>& kRateSamplesPerSecond = scope::kSampleRates;

// Depth index i holds 1024 << i samples per channel; the window offers the first five.
constexpr int kDepthItemCount = 5;
constexpr std::array<std::string_view, kDepthItemCount> kDepthItems = {"1K", "2K", "4K", "8K",
                                                                       "16K"};

constexpr int kRangeCount = 8;
constexpr std::array<std::string_view, kRangeCount> kRangeItems = {
    "±13.8V", "±6.4V", "±3.2V", "±1.6V", "±800mV", "±400mV", "±200mV", "±100mV"};

// Measuring modes: 0 oscilloscope, 1 high-side current (CH1 in mA), 2 low-speed multichannel.
constexpr int kModeCount = 3;
constexpr int kModeHighSideCurrent = 1;
constexpr std::array<std::string_view, kModeCount> kModeItems = {
    VX_TEXT("示波器"), VX_TEXT("高侧电流"), VX_TEXT("低速多通道")};

constexpr int kCurrentRangeCount = 2;
constexpr std::array<std::string_view, kCurrentRangeCount> kCurrentRangeItems = {"120mA", "1.2A"};

// Item text of an index, empty outside the table.
template <std::size_t N>
constexpr std::string_view ItemText(const std::array<std::string_view, N>& table, int index) {
  return (index >= 0 && static_cast<std::size_t>(index) < N)
             ? table[static_cast<std::size_t>(index)]
             : std::string_view{};
}

// Index of an item text, -1 when no item reads so.
template <std::size_t N>
constexpr int ItemIndex(const std::array<std::string_view, N>& table, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] == text) return static_cast<int>(i);
  }
  return -1;
}

// Samples per second of a rate item; 0 outside the table.
constexpr double SamplesPerSecond(int rate_index) {
  return (rate_index >= 0 && rate_index < kRateCount)
             ? kRateSamplesPerSecond[static_cast<std::size_t>(rate_index)]
             : 0.0;
}

}  // namespace velmax::items
