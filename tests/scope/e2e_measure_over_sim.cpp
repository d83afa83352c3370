// SPDX-License-Identifier: GPL-3.0-or-later
// The pulse measurements and the statistics in the real main window against the virtual
// instrument over loopback UDP: the rise and fall time of CH2's test square against the ramp
// the model gives its edges, and the spread of a steady sine's measurements over many
// captures against what the instrument's noise explains.
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

#include "core/measurement_statistics.h"
#include "core/measurements.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"
#include "shell/link_fixture.h"
#include "sim/analog_model.h"
#include "sim_server.h"
#include "windows_over_sim.h"

namespace velmax {
namespace {

// The front end's noise: uniform within 0.3 % of the range's full scale (14 V on range 0).
constexpr double kNoiseHalfWidth = 14.0 * 0.003;

class MeasureOverSim : public testing::WindowsOverSim {
 protected:
  void StartScope() {
    CreateWindows(sim_.Port());
    form1_->show();
    QObject::connect(&form1_->Scope(), &ScopeModule::CaptureDrawn, [this] { ++drawn_; });
  }
  void WaitForCaptures(int more) {
    const int until = drawn_ + more;
    ASSERT_TRUE(testing::PumpUntil([&] { return drawn_ >= until; }, 60000));
  }
  const StatisticsWindow& Statistics() { return form1_->Captures().Statistics(); }

  testing::SimServer sim_;
  int drawn_ = 0;
};

TEST_F(MeasureOverSim, RiseAndFallOfTheTestSquareWithinOneSample) {
  StartScope();
  Scope().SetRate("1M");
  Scope().SetDepth("16K");
  Scope().StartAcquisition();
  WaitForCaptures(2);
  Scope().AutoReadBox()->setChecked(false);

  const ChannelMeasurements& m = form1_->Captures().Measurements().Measured(2);
  ASSERT_EQ(m.samples, 16384u);
  const double sample_us = 1.0;                                        // at 1M
  const double edge_us = 0.8 * norvane::kTestSignalEdgeSeconds * 1e6;  // 10 % to 90 % of a ramp
  ASSERT_TRUE(m.rise_time_us && m.fall_time_us);
  EXPECT_NEAR(*m.rise_time_us, edge_us, sample_us);
  EXPECT_NEAR(*m.fall_time_us, edge_us, sample_us);
  ASSERT_TRUE(m.positive_width_us && m.negative_width_us);
  EXPECT_NEAR(*m.positive_width_us, 500.0, sample_us);
  EXPECT_NEAR(*m.negative_width_us, 500.0, sample_us);
  // A ramp overshoots nothing: what shows is the noise beyond the plateau.
  ASSERT_TRUE(m.overshoot_percent && m.undershoot_percent);
  EXPECT_LE(*m.overshoot_percent, kNoiseHalfWidth / 2.0 * 100 * 1.1);
  EXPECT_LE(*m.undershoot_percent, kNoiseHalfWidth / 2.0 * 100 * 1.1);
  auto* table = Scope().MeasurementTable();
  for (MeasurementRow row : {MeasurementRow::RiseTime, MeasurementRow::FallTime,
                             MeasurementRow::PositiveWidth, MeasurementRow::Overshoot}) {
    EXPECT_EQ(table->item(1, static_cast<int>(row))->text().toStdString(),
              MeasurementText(m, row, "V"));
  }
}

TEST_F(MeasureOverSim, StatisticsOfASteadySineSpreadAsTheNoiseExplains) {
  StartScope();
  Outputs().SetWave("1-正弦波");
  Outputs().SetVpp("4000");
  Outputs().SetOffset("0");
  Outputs().SetFrequency("1000");
  Outputs().Start();
  Scope().SetRate("1M");
  Scope().SetDepth("16K");
  Scope().StartAcquisition();
  // The first captures may predate the generator; the statistics start after them.
  WaitForCaptures(2);
  Scope().OpenStatistics();
  Scope().ResetStatistics();
  EXPECT_EQ(Statistics().Statistics().Captures(1), 0u);
  EXPECT_EQ(Scope().StatisticsTable()->item(0, 4)->text(), "0");
  constexpr int kCaptures = 8;
  WaitForCaptures(kCaptures);
  Scope().AutoReadBox()->setChecked(false);

  const MeasurementStatistics& stats = Statistics().Statistics();
  const std::uint64_t captures = stats.Captures(1);
  ASSERT_GE(captures, static_cast<std::uint64_t>(kCaptures));
  const MeasurementSummary vpp = stats.Summary(1, MeasurementRow::Vpp);
  const MeasurementSummary mean = stats.Summary(1, MeasurementRow::Mean);
  const MeasurementSummary frequency = stats.Summary(1, MeasurementRow::Frequency);
  EXPECT_EQ(vpp.count, captures);
  EXPECT_EQ(frequency.count, captures);
  // Vpp: the sine's 4 V and at most the noise's full width on top; it varies by less.
  EXPECT_NEAR(vpp.mean, 4.0 + kNoiseHalfWidth, kNoiseHalfWidth * 1.5);
  EXPECT_LE(vpp.standard_deviation, 2 * kNoiseHalfWidth);
  EXPECT_LE(vpp.maximum - vpp.minimum, 2 * 2 * kNoiseHalfWidth);
  // The mean of 16384 samples: the noise's deviation (width / sqrt 3) over sqrt 16384, and
  // the partial period the trigger places alike every time; five times that is room enough.
  const double mean_spread = kNoiseHalfWidth / std::sqrt(3.0) / std::sqrt(16384.0);
  EXPECT_LE(mean.standard_deviation, 5 * mean_spread + 1e-4);
  EXPECT_NEAR(frequency.mean, 1000.0, 1.0);
  EXPECT_LE(frequency.standard_deviation, 1.0);
  // The window shows the same count, and the row of CH1's Vpp its mean as the table reads.
  QTableWidget* table = Scope().StatisticsTable();
  const int vpp_row = static_cast<int>(MeasurementRow::Vpp);
  EXPECT_EQ(table->item(vpp_row, 4)->text(), QString::number(vpp.count));
  EXPECT_EQ(table->item(vpp_row, 0)->text().toStdString(),
            SummaryText(vpp, MeasurementRow::Vpp, vpp.mean, "V"));

  // A new rate is a new acquisition: the statistics start again with its captures.
  Scope().SetRate("500K");
  Scope().AutoReadBox()->setChecked(true);
  WaitForCaptures(1);
  Scope().AutoReadBox()->setChecked(false);
  EXPECT_LT(stats.Captures(1), captures);
  EXPECT_GE(stats.Captures(1), 1u);
}

}  // namespace
}  // namespace velmax
