// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic measurements of one channel of a capture: maximum, minimum, peak to peak, mean,
// RMS, and from the crossings of the mid level (with a hysteresis band of 10 % of Vpp) the
// frequency, period and positive duty cycle. Values that do not exist (a flat trace has no
// frequency) stay empty and read "--". A trace whose peak to peak stays below the noise floor
// of its channel (2 % of the range's full scale) is taken for noise: it has no frequency,
// period or duty cycle either. The pulse measurements take the trace's top and base (the most
// frequent levels above and below its middle) for 100 % and 0 %: rise and fall time from 10 %
// to 90 %, interpolated between samples and averaged over the capture's edges; pulse widths
// between crossings of 50 %; overshoot and undershoot as shares of the amplitude beyond the top
// and the base. The window's table, the command line and Python all use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/language.h"

namespace velmax {

struct ChannelMeasurements {
  std::size_t samples = 0;        // how many samples were measured; 0: nothing exists
  double samples_per_second = 0;  // the rate they were taken at; it sets the period's unit
  double maximum = 0;
  double minimum = 0;
  double vpp = 0;
  double mean = 0;
  double rms = 0;  // of the whole signal, its mean included
  std::optional<double> frequency_hz;
  std::optional<double> period_us;
  std::optional<double> duty_cycle_percent;  // share of each period above the mid level
  std::optional<double> rise_time_us;        // 10 % to 90 %, mean over the rising edges
  std::optional<double> fall_time_us;        // 90 % to 10 %, mean over the falling edges
  std::optional<double> positive_width_us;   // 50 % rising to 50 % falling, mean
  std::optional<double> negative_width_us;   // 50 % falling to 50 % rising, mean
  std::optional<double> overshoot_percent;   // (maximum - top) / amplitude
  std::optional<double> undershoot_percent;  // (base - minimum) / amplitude
};

// The share of a channel's full scale below which a peak to peak is noise.
constexpr double kNoiseFloorShare = 0.02;

// The full scale of a channel in its unit: the half span of its range item in volts; CH1 in
// the high-side current mode, the current range in mA (120 or 1200).
double ChannelFullScale(int channel, int measuring_mode, int range_index, int current_range_index);

// Measures `count` samples taken at `samples_per_second`. With a `full_scale` (> 0), a peak to
// peak under kNoiseFloorShare of it gives no frequency, period or duty cycle.
ChannelMeasurements MeasureChannel(const float* samples, std::size_t count,
                                   double samples_per_second, double full_scale = 0);

// The samples of a capture between two time cursors (in microseconds, either order): those
// whose time lies within both, clipped to the capture. A count of 0 when none does.
struct SampleWindow {
  std::size_t first = 0;
  std::size_t count = 0;
};
SampleWindow WindowBetweenCursors(double t1_us, double t2_us, std::size_t sample_count,
                                  double samples_per_second);

// The rows of the measurement table, in order, with their captions.
enum class MeasurementRow {
  Maximum,
  Minimum,
  Vpp,
  Mean,
  Rms,
  Frequency,
  Period,
  DutyCycle,
  RiseTime,
  FallTime,
  PositiveWidth,
  NegativeWidth,
  Overshoot,
  Undershoot,
};
constexpr int kMeasurementRows = 14;
constexpr std::array<std::string_view, kMeasurementRows> kMeasurementCaptions = {
    VX_TEXT("最大值"),   VX_TEXT("最小值"),   VX_TEXT("峰峰值"), VX_TEXT("平均值"),
    VX_TEXT("有效值"),   VX_TEXT("频率"),     VX_TEXT("周期"),   VX_TEXT("占空比"),
    VX_TEXT("上升时间"), VX_TEXT("下降时间"), VX_TEXT("正脉宽"), VX_TEXT("负脉宽"),
    VX_TEXT("过冲"),     VX_TEXT("下冲")};
// The same rows as keys of the command line's JSON.
// clang-format off
constexpr std::array<std::string_view, kMeasurementRows> kMeasurementKeys = {
    "max", "min", "vpp", "mean", "rms", "frequency_hz", "period_us", "duty_percent",
    "rise_us", "fall_us", "positive_width_us", "negative_width_us",
    "overshoot_percent", "undershoot_percent"};
// clang-format on

// One row's text: levels "%0.3f" with the channel's unit ("V", or "mA" for CH1 in the
// high-side current mode), frequency in Hz/kHz/MHz, duty, overshoot and undershoot "%0.1f%",
// rise, fall and widths "%0.3f" in ns/us/ms/s, "--" where the value does not exist. The period is
// in one unit for every capture taken at a rate, so that both channels and the captures one after
// another read alike.
std::string MeasurementText(const ChannelMeasurements& m, MeasurementRow row,
                            std::string_view level_unit);

// A frequency as the table shows it: "1.000kHz", "999.999Hz" (also the spectrum's texts).
std::string FrequencyText(double hz);

// The value of a row, empty where it does not exist (levels in the channel's unit).
std::optional<double> MeasurementValue(const ChannelMeasurements& m, MeasurementRow row);

}  // namespace velmax
