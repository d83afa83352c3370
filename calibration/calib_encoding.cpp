// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/calib_encoding.h"

#include <cmath>
#include <limits>

#include "link/modbus_frames.h"

namespace velmax {

std::array<std::uint16_t, 4> FloatPointWords(float x, float y) {
  const std::uint32_t xb = FloatBits(x), yb = FloatBits(y);
  return {static_cast<std::uint16_t>(xb >> 16), static_cast<std::uint16_t>(xb),
          static_cast<std::uint16_t>(yb >> 16), static_cast<std::uint16_t>(yb)};
}

std::optional<std::int16_t> DacBlockValue(double number) {
  // Every number box of the window is read as a single; a DAC block cuts that single toward
  // zero, not the typed decimal: "2.99999999" is the single 3.0 and writes 3, not 2.
  const double whole = std::trunc(static_cast<double>(static_cast<float>(number)));
  if (!(whole >= std::numeric_limits<std::int16_t>::min() &&
        whole <= std::numeric_limits<std::int16_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(whole);
}

std::optional<std::uint16_t> SettingCode(long long code) {
  if (code < 0 || code > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(code);
}

void CopyRangeOneToOthers(CalibParams& params) {
  for (auto* channel : {&params.CH1, &params.CH2}) {
    const auto first = (*channel)[0];
    // Range i+1 holds the references of range 1 scaled down by 2^i, range 8 one 128th.
    // Dividing a single by a power of two is exact (short of the subnormals), so dividing
    // in float gives the very single that dividing in double and rounding would.
    for (int i = 1; i <= 7; ++i) {
      const float divisor = static_cast<float>(1 << i);
      auto& range = (*channel)[static_cast<std::size_t>(i)];
      for (std::size_t point = 0; point < range.size(); ++point) {
        range[point].x = first[point].x;
        range[point].y = first[point].y / divisor;
      }
    }
  }
}

std::vector<std::uint16_t> ChannelRangeWords(const CalibParams& params) {
  std::vector<std::uint16_t> words;
  words.reserve(128);
  for (const auto* channel : {&params.CH1, &params.CH2}) {
    for (const auto& range : *channel) {
      for (const FloatPoint& point : range) {
        const auto w = FloatPointWords(point.x, point.y);
        words.insert(words.end(), w.begin(), w.end());
      }
    }
  }
  return words;
}

}  // namespace velmax
