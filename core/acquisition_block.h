// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen words that "启动采集" writes to 0x01FF-0x020E in one 10H request, built from
// the acquisition controls.
#pragma once

#include <array>
#include <cstdint>

namespace velmax::scope {

constexpr int kAcquisitionWords = 16;
using AcquisitionBlock = std::array<std::uint16_t, kAcquisitionWords>;

// The controls as the block reads them: item indices and bar positions.
struct AcquisitionSettings {
  int measuring_mode = 0;     // ComboBoxDSO_Mode
  int ch1_range = 0;          // Radio_CH1Gain
  int ch2_range = 0;          // Radio_CH2Gain
  int rate_index = 12;        // ComboBoxFreq
  int depth_index = 0;        // ComboBoxSampleSize
  int trigger_level = 32767;  // ScrollBarTrigLevel, 0-65535
  int trigger_position = 50;  // ScrollBarTrigPos, 0-100
  int trigger_mode = 0;       // ComboBoxTrigMode
  int trigger_channel = 0;    // ComboBoxTrigChan
  int trigger_edge = 0;       // ComboBoxTrigEdge: 0 falling, 1 rising
  bool ch1_enabled = true;    // CheckBoxEnCH1
  bool ch2_enabled = true;    // CheckBoxEnCH2
};

// Word by word: mode, both couplings DC (1), both ranges, two zero words, rate, depth,
// trigger level, position, mode, channel, edge, channel enables (bit 0 CH1, bit 1 CH2), run 1.
// An index that is -1 (nothing chosen) goes out as 0xFFFF, as the instrument would read it.
AcquisitionBlock BuildAcquisitionBlock(const AcquisitionSettings& settings);

}  // namespace velmax::scope
