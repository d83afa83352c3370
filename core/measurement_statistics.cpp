// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/measurement_statistics.h"

#include <algorithm>
#include <cmath>

namespace velmax {

// Keeps running statistics for each channel and measurement row without storing the values.
// MeasurementStatistics::Add feeds each value a capture has to its Running, Summary turns that
// state into mean, extremes and deviation, and SummaryText formats one such number through
// MeasurementText. Non-finite values are dropped first, since a single NaN would stay in the mean
// until Reset.
void MeasurementStatistics::Running::Add(double v) {
  if (!std::isfinite(v)) return;
  ++count;
  // The first value seeds both extremes; starting from their default 0 would give 3 and 5 a
  // minimum of 0.
  if (count == 1) {
    minimum = maximum = v;
  } else {
    minimum = std::min(minimum, v);
    maximum = std::max(maximum, v);
  }
  // delta uses the old mean and the last factor the new one, so the order matters. For 2 then 4:
  // delta 2, mean 3, squares 2 * (4 - 3) = 2.
  const double delta = v - mean;
  mean += delta / static_cast<double>(count);
  squares += delta * (v - mean);
}

void MeasurementStatistics::Add(int channel, const ChannelMeasurements& m) {
  if (channel < 1 || channel > kChannels || m.samples == 0) return;
  const auto at = static_cast<std::size_t>(channel - 1);
  ++captures_[at];
  for (int row = 0; row < kMeasurementRows; ++row) {
    if (const std::optional<double> value = MeasurementValue(m, static_cast<MeasurementRow>(row))) {
      running_[at][static_cast<std::size_t>(row)].Add(*value);
    }
  }
}

void MeasurementStatistics::Reset() {
  running_ = {};
  captures_ = {};
}

MeasurementSummary MeasurementStatistics::Summary(int channel, MeasurementRow row) const {
  if (channel < 1 || channel > kChannels) return {};
  const Running& r = running_[static_cast<std::size_t>(channel - 1)][static_cast<std::size_t>(row)];
  MeasurementSummary summary;
  summary.count = r.count;
  if (r.count == 0) return summary;
  summary.mean = r.mean;
  summary.minimum = r.minimum;
  summary.maximum = r.maximum;
  // A single value would divide by zero here, hence the 0.
  summary.standard_deviation =
      r.count > 1 ? std::sqrt(r.squares / static_cast<double>(r.count - 1)) : 0.0;
  return summary;
}

std::string SummaryText(const MeasurementSummary& summary, MeasurementRow row, double value,
                        std::string_view level_unit) {
  if (summary.count == 0) return "--";
  // The row's own text for the value: a measurement with only this row set.
  ChannelMeasurements m;
  // With samples at 0 MeasurementValue would report nothing. The rate stays 0, so a period picks
  // its unit by size: 1500 reads "1.500ms".
  m.samples = 1;
  switch (row) {
    case MeasurementRow::Maximum:
      m.maximum = value;
      break;
    case MeasurementRow::Minimum:
      m.minimum = value;
      break;
    case MeasurementRow::Vpp:
      m.vpp = value;
      break;
    case MeasurementRow::Mean:
      m.mean = value;
      break;
    case MeasurementRow::Rms:
      m.rms = value;
      break;
    case MeasurementRow::Frequency:
      m.frequency_hz = value;
      break;
    case MeasurementRow::Period:
      m.period_us = value;
      break;
    case MeasurementRow::DutyCycle:
      m.duty_cycle_percent = value;
      break;
    case MeasurementRow::RiseTime:
      m.rise_time_us = value;
      break;
    case MeasurementRow::FallTime:
      m.fall_time_us = value;
      break;
    case MeasurementRow::PositiveWidth:
      m.positive_width_us = value;
      break;
    case MeasurementRow::NegativeWidth:
      m.negative_width_us = value;
      break;
    case MeasurementRow::Overshoot:
      m.overshoot_percent = value;
      break;
    case MeasurementRow::Undershoot:
      m.undershoot_percent = value;
      break;
  }
  return MeasurementText(m, row, level_unit);
}

}  // namespace velmax
