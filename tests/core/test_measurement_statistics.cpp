// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics over many captures: mean, extremes, standard deviation and count of each
// measurement, a measurement that reads "--" left out, and the reset.
#include <gtest/gtest.h>

#include <cmath>

#include "core/measurement_statistics.h"

namespace velmax {
namespace {

ChannelMeasurements WithVpp(double vpp, std::optional<double> frequency) {
  ChannelMeasurements m;
  m.samples = 1024;
  m.vpp = vpp;
  m.frequency_hz = frequency;
  return m;
}

TEST(MeasurementStatistics, SummariesOverCaptures) {
  MeasurementStatistics stats;
  // 2, 4, 4, 4, 5, 5, 7, 9: mean 5, sample standard deviation sqrt(32 / 7).
  const double values[] = {2, 4, 4, 4, 5, 5, 7, 9};
  for (double v : values) stats.Add(1, WithVpp(v, v > 4 ? std::optional<double>(v) : std::nullopt));
  stats.Add(2, ChannelMeasurements{});  // a channel not drawn adds nothing
  const MeasurementSummary vpp = stats.Summary(1, MeasurementRow::Vpp);
  EXPECT_EQ(vpp.count, 8u);
  EXPECT_DOUBLE_EQ(vpp.mean, 5.0);
  EXPECT_EQ(vpp.minimum, 2.0);
  EXPECT_EQ(vpp.maximum, 9.0);
  EXPECT_NEAR(vpp.standard_deviation, std::sqrt(32.0 / 7), 1e-12);
  // Only the captures that had a frequency count for it.
  const MeasurementSummary frequency = stats.Summary(1, MeasurementRow::Frequency);
  EXPECT_EQ(frequency.count, 4u);
  EXPECT_DOUBLE_EQ(frequency.mean, 6.5);
  EXPECT_EQ(SummaryText(frequency, MeasurementRow::Frequency, frequency.mean, "V"), "6.500Hz");
  EXPECT_EQ(SummaryText(vpp, MeasurementRow::Vpp, vpp.maximum, "mA"), "9.000mA");
  EXPECT_EQ(stats.Captures(1), 8u);
  EXPECT_EQ(stats.Captures(2), 0u);
  EXPECT_EQ(stats.Summary(2, MeasurementRow::Vpp).count, 0u);
  EXPECT_EQ(SummaryText(stats.Summary(2, MeasurementRow::Vpp), MeasurementRow::Vpp, 0, "V"), "--");

  stats.Reset();
  EXPECT_EQ(stats.Captures(1), 0u);
  EXPECT_EQ(stats.Summary(1, MeasurementRow::Vpp).count, 0u);
  stats.Add(1, WithVpp(3, std::nullopt));
  EXPECT_EQ(stats.Summary(1, MeasurementRow::Vpp).mean, 3.0);
  EXPECT_EQ(stats.Summary(1, MeasurementRow::Vpp).standard_deviation, 0.0);
}

}  // namespace
}  // namespace velmax
