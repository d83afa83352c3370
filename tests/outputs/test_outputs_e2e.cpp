// SPDX-License-Identifier: GPL-3.0-or-later
// The real windows against norvane-sim on loopback: the generator started from the output
// panel shows up in the CH1 trace of a capture taken with "启动采集", and the DC and TVCC
// outputs in the live readings.
#include <QComboBox>
#include <QLabel>
#include <QPointF>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "outputs/outputs_module.h"
#include "scope/chart_view.h"
#include "scope/scope_module.h"
#include "shell/link_fixture.h"
#include "support/sim_process.h"

namespace velmax {
namespace {

constexpr int kDeadlineMs = testing::kSimDeadlineMs;

// Vpp, RMS about the mean and the mean period (from rising crossings of the mean, with
// hysteresis against the noise) of a drawn trace: (time in us, level in V) points.
struct WaveFigures {
  double vpp = 0;
  double rms = 0;
  double period_us = 0;
};

WaveFigures Measure(const std::vector<QPointF>& trace) {
  WaveFigures f;
  if (trace.empty()) return f;
  double low = trace[0].y(), high = trace[0].y(), mean = 0;
  for (const QPointF& p : trace) {
    low = std::min(low, p.y());
    high = std::max(high, p.y());
    mean += p.y();
  }
  mean /= trace.size();
  f.vpp = high - low;
  double square = 0;
  for (const QPointF& p : trace) square += (p.y() - mean) * (p.y() - mean);
  f.rms = std::sqrt(square / trace.size());
  const double arm = mean - f.vpp / 4;
  bool armed = false;
  std::vector<double> crossings;
  for (std::size_t k = 1; k < trace.size(); ++k) {
    const QPointF& a = trace[k - 1];
    const QPointF& b = trace[k];
    if (b.y() < arm) armed = true;
    if (armed && a.y() < mean && b.y() >= mean) {
      crossings.push_back(a.x() + (mean - a.y()) / (b.y() - a.y()) * (b.x() - a.x()));
      armed = false;
    }
  }
  if (crossings.size() >= 2) {
    f.period_us = (crossings.back() - crossings.front()) / (crossings.size() - 1);
  }
  return f;
}

class OutputsEndToEnd : public testing::LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
  }
  std::vector<QPointF> Trace(int series) {
    ChartView& chart = form1_->Scope().Chart1();
    std::vector<QPointF> points;
    for (int i = 0; i < chart.PointCount(series); ++i) points.push_back(chart.Point(series, i));
    return points;
  }
};

TEST_F(OutputsEndToEnd, SineFromTheGeneratorAppearsOnCh1OfTheCapture) {
  if (std::string(NORVANE_SIM_PATH).empty()) GTEST_SKIP() << "built without norvane-sim";
  testing::SimProcess sim({"--print-port", "0"});
  ASSERT_NE(sim.Port(), 0) << "norvane-sim did not start";
  CreateWindows(sim.Port());
  ASSERT_EQ(SystemTab().InstrumentAddressEdit()->text(), "127.0.0.1");

  // 1 kHz sine of 4000 mVpp about 0.
  Outputs().SetWave("1-正弦波");
  Outputs().VppBox()->setCurrentText("4000");
  Outputs().OffsetBox()->setCurrentText("0");
  Outputs().FrequencyBox()->setCurrentText("1000");
  Outputs().Start();
  EXPECT_EQ(Outputs().StateLabel()->text(), "输出已打开");
  EXPECT_TRUE(dialogs_.messages.isEmpty());

  // "启动采集" at 200 kHz over the 1024 samples of the start-up depth: five periods.
  ScopeModule& scope = form1_->Scope();
  int drawn = 0;
  QObject::connect(&scope, &ScopeModule::CaptureDrawn, [&] { ++drawn; });
  auto* rate = Scope().RateBox();
  testing::Choose(rate, "200K");
  ASSERT_EQ(scope.SampleCount(), 1024u);
  Scope().StartAcquisition();
  // The first capture may have been taken before the instrument had the new rate.
  ASSERT_TRUE(testing::PumpUntil([&] { return drawn >= 2; }, kDeadlineMs));
  const std::vector<QPointF> ch1 = Trace(scope.WaveCH1());
  Scope().Stop();
  ASSERT_EQ(ch1.size(), 1024u);
  EXPECT_DOUBLE_EQ(ch1[1].x() - ch1[0].x(), 5.0) << "us between samples at 200 kHz";

  // The simulator adds up to 0.3 % of the +-13.8 V range to each sample; the capture holds
  // 5.12 periods, which moves the RMS a little off that of whole periods.
  const WaveFigures f = Measure(ch1);
  EXPECT_NEAR(f.vpp, 4.0, 0.15);
  EXPECT_NEAR(f.rms, 4.0 / 2 / std::sqrt(2.0), 0.05) << "a sine, not a square or triangle";
  EXPECT_NEAR(f.period_us, 1000.0, 10.0);
}

// The DC voltage preset and the TVCC choice, posted while captures run, reach the instrument:
// its live readings of CH1 (the DAC output) and TVCC follow them.
TEST_F(OutputsEndToEnd, DcPresetAndTvccShowInTheLiveReadings) {
  if (std::string(NORVANE_SIM_PATH).empty()) GTEST_SKIP() << "built without norvane-sim";
  testing::SimProcess sim({"--print-port", "0"});
  ASSERT_NE(sim.Port(), 0) << "norvane-sim did not start";
  CreateWindows(sim.Port());
  auto reads = [&](QLabel* shown, double volts) {
    return testing::PumpUntil(
        [&] {
          const QString text = shown->text().trimmed();
          return text.endsWith('V') && std::fabs(text.chopped(1).toDouble() - volts) < 0.05;
        },
        kDeadlineMs);
  };
  // The status poll follows each read-out.
  Scope().StartAcquisition();
  Outputs().VoltagePresetReading("-3000")->click();
  EXPECT_TRUE(reads(Readouts().Ch1Volts(), -3.0)) << Readouts().Ch1Volts()->text().toStdString();

  auto* tvcc = Outputs().TvccBox();
  testing::Choose(tvcc, "1.8");
  emit tvcc->activated(tvcc->currentIndex());
  EXPECT_TRUE(reads(Readouts().TvccVolts(), 1.8)) << Readouts().TvccVolts()->text().toStdString();
  Scope().Stop();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

}  // namespace
}  // namespace velmax
