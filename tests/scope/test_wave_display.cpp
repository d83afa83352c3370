// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing captures on Chart1: DrawChannel's time axis and labels, the refresh tick with the
// channel boxes, the capture drawn with the depth and rate it was taken with, the display
// buttons and the offset bars.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <vector>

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
  Find<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(4);  // "16K" chosen since
  Find<QComboBox>("ComboBoxFreq")->setCurrentIndex(0);        // "100" chosen since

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
  Find<QComboBox>("ComboBoxSampleSize")->setCurrentIndex(1);
  engine.wave_ready = true;
  scope.TimerTCPTimer();
  EXPECT_EQ(Chart().PointCount(scope.WaveCH1()), 2048);
  EXPECT_DOUBLE_EQ(Chart().Point(scope.WaveCH1(), 1).x(), 10000);
}

TEST_F(WaveDisplayTest, ChannelBoxesChooseWhatIsShownAndDrawn) {
  engine.capture.sample_count = 1024;
  engine.capture.sample_rate_index = 12;
  auto* ch1 = Find<QCheckBox>("CheckBoxEnCH1");
  auto* ch2 = Find<QCheckBox>("CheckBoxEnCH2");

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
  ASSERT_TRUE(PumpUntil([&] { return !engine.wave_ready; }));  // the running TimerTCP
  EXPECT_TRUE(Chart().SeriesVisible(scope.WaveCH2()));
  EXPECT_DOUBLE_EQ(Chart().Point(scope.WaveCH2(), 0).y(), 0);
}

TEST_F(WaveDisplayTest, HeightButtonsMoveOnlyTheCh1Axis) {
  const double right_min = Chart().AxisMinimum(ChartAxis::Right);
  Click("Button30");
  Click("Button30");
  ExpectLeft(-8, 8);
  EXPECT_FLOAT_EQ(scope.HeightHalfSpan(), 8.0f);
  Click("Button31");
  ExpectLeft(-9, 9);
  Click("Button6");
  ExpectLeft(-10, 10);
  Click("Button31");
  Click("Button30");  // 11, then 1: not inverse
  ExpectLeft(-1, 1);
  EXPECT_EQ(Chart().AxisMinimum(ChartAxis::Right), right_min);

  // Automatic height follows the traces only, never the cursor lines.
  scope.Cursors().LabelY1Click();
  scope.Cursors().LabelT1Click();
  Click("Button5");
  EXPECT_TRUE(Chart().AxisAutomatic(ChartAxis::Left));
  ExpectLeft(-5, 5);
  EXPECT_FLOAT_EQ(scope.HeightHalfSpan(), 1.0f);
  Click("Button6");
  EXPECT_FALSE(Chart().AxisAutomatic(ChartAxis::Left));
  ExpectLeft(-10, 10);
}

TEST_F(WaveDisplayTest, OffsetBarsShiftTheirAxisBySpan) {
  Find<QScrollBar>("CH2_Offset")->setValue(0);
  EXPECT_DOUBLE_EQ(Chart().AxisMinimum(ChartAxis::Right), -28);
  EXPECT_DOUBLE_EQ(Chart().AxisMaximum(ChartAxis::Right), 0);
  Click("Button30");  // span 18 on the left
  Find<QScrollBar>("CH1_Offset")->setValue(100);
  ExpectLeft(0, 18);
}

TEST_F(WaveDisplayTest, ClearEmptiesBothTracesAndKeepsTheLabels) {
  std::vector<float> samples = {1.5f, 2.5f};
  scope.Display().DrawChannel(1, samples.data(), 2, 12);
  Click("Button7");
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
  QPushButton* fit = Find<QPushButton>("ButtonFitTime");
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
