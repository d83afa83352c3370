// SPDX-License-Identifier: GPL-3.0-or-later
// How the calibration window puts its values into registers: float points, the integer
// points of the DAC blocks, the 16-bit setting codes, and the copy of range 1 of CH1 and CH2
// to the seven other ranges.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/calib_params.h"

namespace velmax {

// A float point in four registers: x high word, x low word, y high word, y low word.
std::array<std::uint16_t, 4> FloatPointWords(float x, float y);

// A value of a DAC block: the number as a single, cut toward zero; nothing when that whole
// number does not fit the signed 16-bit register.
std::optional<std::int16_t> DacBlockValue(double number);

// A setting code for 0x0080, 0x0082 or 0x0084; nothing when it does not fit 16 bits.
std::optional<std::uint16_t> SettingCode(long long code);

// Ranges 2-8 of CH1 and CH2 from range 1: the raw x unchanged, y divided by 2^i for range i+1.
void CopyRangeOneToOthers(CalibParams& params);

// The 128 registers of 0xC000: CH1 ranges 1-8, then CH2 ranges 1-8, each x1, y1, x2, y2.
std::vector<std::uint16_t> ChannelRangeWords(const CalibParams& params);

}  // namespace velmax
