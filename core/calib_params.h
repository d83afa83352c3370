// SPDX-License-Identifier: GPL-3.0-or-later
// The host's copy of the instrument's calibration parameter block (registers 0xC000-0xC0E7).
#pragma once

#include <array>
#include <cstdint>

namespace velmax {

// A float calibration point: x is the instrument-side quantity, y the engineering value.
struct FloatPoint {
  float x = 0;
  float y = 0;
};
struct IntPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct CalibParams {
  std::array<std::array<FloatPoint, 2>, 8> CH1{};  // ranges R1..R8, points 1 and 2
  std::array<std::array<FloatPoint, 2>, 8> CH2{};
  std::array<FloatPoint, 2> LoadVolt{};
  std::array<FloatPoint, 4> LoadCurr1{};
  std::array<FloatPoint, 4> LoadCurr2{};
  std::array<FloatPoint, 2> TVCCVolt{};
  std::array<FloatPoint, 4> TVCCCurr{};
  std::array<FloatPoint, 2> TVCCSet{};
  std::array<IntPoint, 4> Dac10V{};
  std::array<IntPoint, 4> Dac20mA{};
  std::array<FloatPoint, 4> NtcRes{};
};

}  // namespace velmax
