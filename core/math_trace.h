// SPDX-License-Identifier: GPL-3.0-or-later
// The math trace of the oscilloscope: CH1 + CH2, CH1 − CH2 or CH1 × CH2 sample by sample,
// in single precision like the channels themselves, with the unit it reads in.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/language.h"

namespace velmax {

enum class MathOperation { Off, Sum, Difference, Product };
constexpr int kMathOperationCount = 4;
// The window's items and the setup file's keys, by the enum's order.
constexpr std::array<std::string_view, kMathOperationCount> kMathOperationItems = {
    VX_TEXT("关"), "CH1 + CH2", "CH1 − CH2", "CH1 × CH2"};
constexpr std::array<std::string_view, kMathOperationCount> kMathOperationKeys = {
    "off", "sum", "difference", "product"};

// What the user chose for the math trace (also what a setup file keeps).
struct MathSettings {
  MathOperation operation = MathOperation::Off;
  double half_span = 10.0;  // its own scale: the axis from -half_span to +half_span
};

// The half spans the math trace's scale offers.
constexpr std::array<double, 10> kMathHalfSpans = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100};

// `count` samples of the operation into `out` (resized); Off leaves it empty.
void ComputeMathTrace(MathOperation operation, const float* ch1, const float* ch2,
                      std::size_t count, std::vector<float>& out);

// The unit of the result from the channels' units ("V", "mA"): "V" for V ± V, "V²" for
// V × V, "mA·V" for mA × V; a sum or difference of unlike units keeps both ("mA/V").
std::string MathUnit(MathOperation operation, std::string_view ch1_unit, std::string_view ch2_unit);

}  // namespace velmax
