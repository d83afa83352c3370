// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing captures on Chart1: DrawChannel's time axis and labels, the refresh tick with the
// channel boxes, the capture drawn with the depth and rate it was taken with, the display
// buttons and the offset bars.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <utility>
#include <vector>

#include "scope/measurement_table.h"
#include "scope_fixture.h"

namespace velmax {
namespace {

class WaveDisplayTest : public testing::ScopeFixture {
 protected:
  ChartView& Chart() { return scope.Chart1(); }
  QString Text(const char* label) { return Find<QLabel>(label)->text(); }
  void Click(const char* button) { Find<QPushButton>(button)->click(); }
  void ExpectLeft(double minimum, double maximum) {
    EXPECT_NEAR(Chart().AxisMinimum(ChartAxis::Left), minimum, 1e-5);
    EXPECT_NEAR(Chart().AxisMaximum(ChartAxis::Left), maximum, 1e-5);
  }
};

TEST_F(WaveDisplayTest, DrawChannelPutsSamplesOnTheRatesTimeAxis) {
  std::vector<float> samples(1024);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = -1.0f - 0.001f * (i % 300);
  scope.Display().DrawChannel(1, samples.data(), 1024, 16);  // "20M"
  const int ch1 = scope.WaveCH1();
  ASSERT_EQ(Chart().PointCount(ch1), 1024);
  EXPECT_DOUBLE_EQ(Chart().Point(ch1, 0).x(), 0);
  EXPECT_NEAR(Chart().Point(ch1, 1023).x(), 51.15, 1e-9);
  EXPECT_FLOAT_EQ(Chart().Point(ch1, 299).y(), samples[299]);
  // All samples negative: the max label shows the largest one, itself negative.
  EXPECT_EQ(Text("LabelMax1"), "-1.000");
  EXPECT_EQ(Text("LabelMin1"), "-1.299");
  EXPECT_EQ(Text("LabelDiff1"), "0.299");
  EXPECT_EQ(Text("LabelMax2"), "0.000");  // CH2 untouched

  scope.Display().DrawChannel(2, samples.data(), 2, 0);  // "100": 10000 us per sample
  EXPECT_DOUBLE_EQ(Chart().Point(scope.WaveCH2(), 1).x(), 10000);
  EXPECT_EQ(Text("LabelMin2"), "-1.001");
}

// The depth and rate recorded with the capture decide what is drawn: changing "采样深度" or
// "采样频率" after the read-out started neither draws stale samples as part of the capture nor
// puts it on the wrong time axis.
TEST_F(WaveDisplayTest, TickDrawsTheCaptureWithItsOwnDepthAndRate) {
  Capture& capture = engine.capture;
  for (std::size_t i = 0; i < 16384; ++i) {
    capture.ch1[i] = i < 1024 ? static_cast<float>(i) : 1e6f;  // older samples behind it
    capture.ch2[i] = -static_cast<float>(i);
  }
  capture.sample_count = 1024;  // taken at "1K" and "2M"
  capture.sample_rate_index = 13;
  Scope().SetDepth("16K");  // chosen since
  Scope().SetRate("100");   // chosen since

  scope.TimerTCPTimer();
  EXPECT_EQ(Chart().PointCount(scope.WaveCH1()), 1024);  // still the start-up trace
  EXPECT_NEAR(Chart().Point(scope.WaveCH1(), 64).y(), 5.0, 1e-9);
  engine.wave_ready = true;
  scope.TimerTCPTimer();
  EXPECT_FALSE(engine.wave_ready);
  for (int series : {scope.WaveCH1(), scope.WaveCH2()}) {
    ASSERT_EQ(Chart().PointCount(series), 1024);
    EXPECT_DOUBLE_EQ(Chart().Point(series, 1023).x(), 1023 * 0.5);
  }
  EXPECT_DOUBLE_EQ(Chart().Point(scope.WaveCH2(), 1023).y(), -1023);
  EXPECT_EQ(Text("LabelMax1"), "1023.000");

  // The next capture, taken at the new choice, follows it.
  capture.sample_count = 16384;
  capture.sample_rate_index = 0;
  engine.wave_ready = true;
  scope.TimerTCPTimer();
  ASSERT_EQ(Chart().PointCount(scope.WaveCH1()), 16384);
  EXPECT_DOUBLE_EQ(Chart().Point(scope.WaveCH1(), 2).x(), 20000);

  // A record without a depth (none taken yet) falls back to the boxes.
  capture.sample_count = 0;
  Scope().SetDepth("2K");
  engine.wave_ready = true;
  scope.TimerTCPTimer();
  EXPECT_EQ(Chart().PointCount(scope.WaveCH1()), 2048);
  EXPECT_DOUBLE_EQ(Chart().Point(scope.WaveCH1(), 1).x(), 10000);
}

TEST_F(WaveDisplayTest, ChannelBoxesChooseWhatIsShownAndDrawn) {
  engine.capture.sample_count = 1024;
  engine.capture.sample_rate_index = 12;
  auto* ch1 = Scope().ChannelBox(1);
  auto* ch2 = Scope().ChannelBox(2);

  ch2->click();
  ASSERT_TRUE(PumpUntil([&] { return !Chart().SeriesVisible(scope.WaveCH2()); }));
  engine.wave_ready = true;
  scope.TimerTCPTimer();
  EXPECT_EQ(Chart().PointCount(scope.WaveCH1()), 1024);
  EXPECT_DOUBLE_EQ(Chart().Point(scope.WaveCH1(), 64).y(), 0);  // drawn
  EXPECT_DOUBLE_EQ(Chart().Point(scope.WaveCH2(), 0).y(), -5);  // the start-up trace stays

  // Neither channel: nothing is drawn and the capture keeps waiting.
  ch1->setChecked(false);
  engine.wave_ready = true;
  scope.TimerTCPTimer();
  EXPECT_TRUE(engine.wave_ready);
  EXPECT_FALSE(Chart().SeriesVisible(scope.WaveCH1()));

  ch1->setChecked(true);
  ch2->click();
  ASSERT_TRUE(PumpUntil([&] { return !engine.wave_ready; }));  // TimerTCP, started by the box
  EXPECT_TRUE(Chart().SeriesVisible(scope.WaveCH2()));
  EXPECT_DOUBLE_EQ(Chart().Point(scope.WaveCH2(), 0).y(), 0);
}

// The draw follows the engine's notice: TimerTCP runs once per waiting capture, at most once
// per screen refresh, and not at all while nothing waits.
TEST_F(WaveDisplayTest, TimerTCPRunsOnlyWhileACaptureWaitsAtMostOncePerRefresh) {
  engine.capture.sample_count = 1024;
  EXPECT_FALSE(scope.TimerTCP().isActive());
  engine.wave_ready = true;
  scope.CaptureReady();
  ASSERT_TRUE(scope.TimerTCP().isActive());
  EXPECT_EQ(scope.TimerTCP().interval(), 0);
  ASSERT_TRUE(PumpUntil([&] { return engine.takes == 1; }));
  EXPECT_FALSE(scope.TimerTCP().isActive());

  // 5 ms after that draw: the next waits for the refresh; a second notice changes nothing.
  now_ms += 5;
  engine.wave_ready = true;
  scope.CaptureReady();
  scope.CaptureReady();
  EXPECT_EQ(scope.TimerTCP().interval(), ScopeModule::kMinDrawIntervalMs - 5);
  ASSERT_TRUE(PumpUntil([&] { return engine.takes == 2; }));
  EXPECT_FALSE(scope.TimerTCP().isActive());

  // A notice with nothing waiting takes nothing.
  now_ms += 100;
  scope.CaptureReady();
  ASSERT_TRUE(PumpUntil([&] { return !scope.TimerTCP().isActive(); }));
  EXPECT_EQ(engine.takes, 2);
}

TEST_F(WaveDisplayTest, TheAcquisitionRateCountsPublishedAndDrawnCaptures) {
  std::vector<std::pair<double, double>> rates;
  QObject::connect(&scope, &ScopeModule::RateChanged,
                   [&](double captures, double draws) { rates.emplace_back(captures, draws); });
  engine.capture.sample_count = 1024;
  // A draw every 20 ms while the engine publishes 100 captures a second.
  for (int i = 0; i <= 50; ++i) {
    now_ms = 200000 + 20 * i;
    engine.published = 2u * static_cast<unsigned>(i);
    engine.wave_ready = true;
    scope.TimerTCPTimer();
  }
  ASSERT_EQ(rates.size(), 1u);
  EXPECT_DOUBLE_EQ(rates[0].first, 100);
  EXPECT_DOUBLE_EQ(rates[0].second, 50);
  // Once no capture comes the rate goes back to 0.
  ASSERT_TRUE(PumpUntil([&] { return rates.size() == 2; }, 10000));
  EXPECT_EQ(rates[1], std::make_pair(0.0, 0.0));

  struct Case {
    double captures, draws;
    const char* text;
  } const cases[] = {
      {100, 50, "采集：100 次/秒，显示：50 次/秒"},
      {59.6, 60.2, "采集：60 次/秒"},
      {2.5, 2.5, "采集：2.5 次/秒"},
      {0, 0, "采集：0 次/秒"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeasurementTable::RateText(c.captures, c.draws), QString::fromUtf8(c.text));
  }
}

TEST_F(WaveDisplayTest, HeightButtonsMoveOnlyTheCh1Axis) {
  const double right_min = Chart().AxisMinimum(ChartAxis::Right);
  Scope().HeightUpButton()->click();
  Scope().HeightUpButton()->click();
  ExpectLeft(-8, 8);
  EXPECT_FLOAT_EQ(scope.HeightHalfSpan(), 8.0f);
  Scope().HeightDownButton()->click();
  ExpectLeft(-9, 9);
  Scope().OriginalSizeButton()->click();
  ExpectLeft(-10, 10);
  Scope().HeightDownButton()->click();
  Scope().HeightUpButton()->click();  // 11, then 1: not inverse
  ExpectLeft(-1, 1);
  EXPECT_EQ(Chart().AxisMinimum(ChartAxis::Right), right_min);

  // Automatic height follows the traces only, never the cursor lines.
  scope.Cursors().LabelY1Click();
  scope.Cursors().LabelT1Click();
  Scope().FitHeightButton()->click();
  EXPECT_TRUE(Chart().AxisAutomatic(ChartAxis::Left));
  ExpectLeft(-5, 5);
  EXPECT_FLOAT_EQ(scope.HeightHalfSpan(), 1.0f);
  Scope().OriginalSizeButton()->click();
  EXPECT_FALSE(Chart().AxisAutomatic(ChartAxis::Left));
  ExpectLeft(-10, 10);
}

TEST_F(WaveDisplayTest, OffsetBarsShiftTheirAxisBySpan) {
  Scope().OffsetBar(2)->setValue(0);
  EXPECT_DOUBLE_EQ(Chart().AxisMinimum(ChartAxis::Right), -28);
  EXPECT_DOUBLE_EQ(Chart().AxisMaximum(ChartAxis::Right), 0);
  Scope().HeightUpButton()->click();  // span 18 on the left
  Scope().OffsetBar(1)->setValue(100);
  ExpectLeft(0, 18);
}

TEST_F(WaveDisplayTest, ClearEmptiesBothTracesAndKeepsTheLabels) {
  std::vector<float> samples = {1.5f, 2.5f};
  scope.Display().DrawChannel(1, samples.data(), 2, 12);
  Scope().ClearButton()->click();
  EXPECT_EQ(Chart().PointCount(scope.WaveCH1()), 0);
  EXPECT_EQ(Chart().PointCount(scope.WaveCH2()), 0);
  EXPECT_EQ(Text("LabelMax1"), "2.500");
  EXPECT_EQ(Text("LabelDiff1"), "1.000");
}

// The start-up span stands until the first capture; from then on the time axis spans each
// capture (16K at 1M: 16.4 ms) until the user zooms; "时间自适应" fits it again.
TEST_F(WaveDisplayTest, TimeAxisFitsTheCaptureUntilTheUserZooms) {
  auto span_ms = [&] {
    return (Chart().AxisMaximum(ChartAxis::Bottom) - Chart().AxisMinimum(ChartAxis::Bottom)) /
           1000.0;
  };
  EXPECT_DOUBLE_EQ(Chart().AxisMinimum(ChartAxis::Bottom), -100);
  EXPECT_DOUBLE_EQ(Chart().AxisMaximum(ChartAxis::Bottom), 1200);
  std::vector<float> samples(16384, 0.5f);
  auto draw = [&](std::uint32_t count, int rate_index) {  // a capture of both channels
    scope.Display().DrawChannel(1, samples.data(), count, rate_index);
    scope.Display().DrawChannel(2, samples.data(), count, rate_index);
  };
  draw(16384, 12);  // "16K" at "1M"
  EXPECT_DOUBLE_EQ(Chart().AxisMinimum(ChartAxis::Bottom), 0);
  EXPECT_NEAR(span_ms(), 16.4, 0.05);
  draw(1024, 16);  // "1K" at "20M": 51.15 us
  EXPECT_NEAR(Chart().AxisMaximum(ChartAxis::Bottom), 51.15, 1e-9);

  // Zoomed: the next capture leaves the span alone; the button fits it to the capture.
  Chart().ZoomTime(10, 20);
  draw(16384, 12);
  EXPECT_DOUBLE_EQ(Chart().AxisMinimum(ChartAxis::Bottom), 10);
  EXPECT_DOUBLE_EQ(Chart().AxisMaximum(ChartAxis::Bottom), 20);
  QPushButton* fit = Scope().FitTimeButton();
  EXPECT_EQ(fit->text(), "时间自适应");
  EXPECT_FALSE(fit->accessibleName().isEmpty());
  fit->click();
  EXPECT_NEAR(span_ms(), 16.4, 0.05);
  EXPECT_TRUE(Chart().UndoZoom());  // the zoom history still holds the zoomed span
  EXPECT_DOUBLE_EQ(Chart().AxisMinimum(ChartAxis::Bottom), 10);
}

// A span the user chose before the first capture is kept by it.
TEST_F(WaveDisplayTest, SpanChosenBeforeTheFirstCaptureIsKept) {
  Chart().ZoomTime(0, 500);
  std::vector<float> samples(16384, 0.5f);
  scope.Display().DrawChannel(2, samples.data(), 16384, 12);
  EXPECT_DOUBLE_EQ(Chart().AxisMaximum(ChartAxis::Bottom), 500);
}

}  // namespace
}  // namespace velmax
