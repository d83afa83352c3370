// SPDX-License-Identifier: GPL-3.0-or-later
// The capture tools on a scope module over a recording engine: the export buttons below the
// display buttons, each capture the refresh tick draws kept and measured (with the depth and
// rate it was taken with), and the table following T1 and T2 once both are placed.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

#include "scope/capture_tools.h"
#include "scope/scope_views.h"
#include "scope/spectrum_view.h"
#include "scope/xy_view.h"
#include "scope_fixture.h"
#include "shell/shell_fixture.h"

namespace velmax {
namespace {

constexpr double kPi = 3.14159265358979323846;

class CaptureToolsScope : public testing::ScopeFixture {
 protected:
  // A capture of 2K at "10K" (100 us a sample): CH1 a 50 Hz square 0 .. 4 V high for 25 %,
  // CH2 a sine of amplitude 1 V at 100 Hz.
  void HandOverCapture() {
    for (std::size_t i = 0; i < 2048; ++i) {
      engine.capture.ch1[i] = (i % 200) < 50 ? 4.0f : 0.0f;
      engine.capture.ch2[i] = static_cast<float>(std::sin(2 * kPi * 100.0 * i / 10000.0));
    }
    engine.capture.sample_count = 2048;
    engine.capture.sample_rate_index = 6;  // "10K"
    engine.wave_ready = true;
  }
  testing::RecordingDialogs dialogs;
  CaptureTools tools{dialogs, scope, &tab};
};

TEST_F(CaptureToolsScope, ButtonsFollowTheDisplayButtons) {
  QPushButton* clear = Scope().ClearButton();
  QPushButton* data = Scope().ExportDataButton();
  QPushButton* image = Scope().SaveImageButton();
  ASSERT_NE(clear->parentWidget(), nullptr);
  EXPECT_EQ(data->parentWidget(), clear->parentWidget());
  EXPECT_TRUE(scope.Display().ButtonColumn()->isAncestorOf(image));
  tab.show();
  EXPECT_LT(clear->y(), data->y());
  EXPECT_LT(data->y(), image->y());
  EXPECT_EQ(data->x(), clear->x());
}

TEST_F(CaptureToolsScope, EveryDrawnCaptureIsKeptAndMeasured) {
  EXPECT_TRUE(tools.Export().Last().Empty());
  HandOverCapture();
  scope.TimerTCPTimer();
  EXPECT_FALSE(engine.wave_ready);
  const DrawnCapture& kept = tools.Export().Last();
  ASSERT_TRUE(kept.ch1_drawn && kept.ch2_drawn);
  EXPECT_EQ(kept.info.sample_count, 2048u);
  EXPECT_EQ(kept.info.sample_rate_index, 6);
  EXPECT_EQ(kept.ch1.size(), 2048u);
  EXPECT_EQ(kept.ch2[100], engine.capture.ch2[100]);
  // The engine's record may be reused at once: the kept copy is the program's own.
  engine.capture.ch1[0] = -99.0f;
  EXPECT_EQ(kept.ch1[0], 4.0f);

  const ChannelMeasurements& ch1 = tools.Measurements().Measured(1);
  ASSERT_TRUE(ch1.frequency_hz.has_value());
  EXPECT_NEAR(*ch1.frequency_hz, 50.0, 1e-9);
  EXPECT_NEAR(*ch1.duty_cycle_percent, 25.0, 1e-9);
  const ChannelMeasurements& ch2 = tools.Measurements().Measured(2);
  EXPECT_NEAR(*ch2.frequency_hz, 100.0, 0.01);
  EXPECT_NEAR(ch2.vpp, 2.0, 1e-3);

  // CH2 unticked: the next capture has CH1 only, and so has the table.
  Scope().ChannelBox(2)->setChecked(false);
  HandOverCapture();
  scope.TimerTCPTimer();
  EXPECT_FALSE(tools.Export().Last().ch2_drawn);
  EXPECT_TRUE(tools.Measurements().Table()->isRowHidden(1));
  EXPECT_EQ(tools.Measurements().Measured(2).samples, 0u);
}

TEST_F(CaptureToolsScope, BothTimeCursorsPlacedNarrowTheTable) {
  tab.show();
  HandOverCapture();
  scope.TimerTCPTimer();
  ChartView& chart = scope.Chart1();
  chart.SetAxisRange(ChartAxis::Bottom, 0, 204800);  // the capture's 2048 samples of 100 us
  chart.replot();
  CursorPanel& cursors = scope.Cursors();
  const int y = chart.height() / 2;
  EXPECT_FALSE(tools.CursorWindow().has_value());
  cursors.LabelT1Click();
  cursors.Chart1MouseDown(Qt::LeftButton, QPoint(chart.xAxis->coordToPixel(20000.0), y));
  EXPECT_TRUE(cursors.Placed(CursorPanel::kT1));
  EXPECT_FALSE(tools.CursorWindow().has_value());  // T2 not yet placed
  EXPECT_EQ(tools.Measurements().RangeLabel()->text(), "测量范围：整个波形");

  cursors.LabelT2Click();
  cursors.Chart1MouseDown(Qt::LeftButton, QPoint(chart.xAxis->coordToPixel(160000.0), y));
  ASSERT_TRUE(tools.CursorWindow().has_value());
  EXPECT_EQ(tools.Measurements().RangeLabel()->text(), "测量范围：T1与T2之间");
  const SampleWindow window =
      WindowBetweenCursors(cursors.State().T1, cursors.State().T2, 2048, 10000.0);
  EXPECT_NEAR(static_cast<double>(window.count), 1401.0, 20.0);
  EXPECT_EQ(tools.Measurements().Measured(1).samples, window.count);

  // A click that fixes nothing (no cursor armed) leaves the window as it is.
  cursors.Chart1MouseDown(Qt::LeftButton, QPoint(chart.xAxis->coordToPixel(1000.0), y));
  EXPECT_EQ(tools.Measurements().Measured(1).samples, window.count);
}

// A setup file carries the views: saved from one state, its text read back and applied over
// another, the first state returns; keys a file leaves out leave the views as they are.
TEST_F(CaptureToolsScope, ASetupFileCarriesTheViews) {
  ScopeViews& views = tools.Views();
  ScopeViewState state;
  state.view = ScopeView::SpectrumBelow;
  state.spectrum = {SpectrumWindow::BlackmanHarris, SpectrumUnit::Volts, 16};
  state.math = {MathOperation::Difference, 0.5};
  state.xy_equal_scales = true;
  views.ApplyState(state);
  SetupValues saved;
  views.SaveSetup(saved);
  SetupValues read;
  ASSERT_EQ(ParseSetup(SetupText(saved), read), "");

  views.ApplyState(ScopeViewState{});
  for (SetupStep& step : views.SetupSteps(read)) step();
  const ScopeViewState back = views.State();
  EXPECT_EQ(back.view, ScopeView::SpectrumBelow);
  EXPECT_EQ(back.spectrum.window, SpectrumWindow::BlackmanHarris);
  EXPECT_EQ(back.spectrum.unit, SpectrumUnit::Volts);
  EXPECT_EQ(back.spectrum.averages, 16);
  EXPECT_EQ(back.math.operation, MathOperation::Difference);
  EXPECT_EQ(back.math.half_span, 0.5);
  EXPECT_TRUE(back.xy_equal_scales);

  SetupValues only_math;
  ASSERT_TRUE(only_math.Set("math_operation", 1));
  for (SetupStep& step : views.SetupSteps(only_math)) step();
  EXPECT_EQ(views.State().math.operation, MathOperation::Sum);
  EXPECT_EQ(views.State().view, ScopeView::SpectrumBelow);
  EXPECT_FALSE(only_math.Set("view", 4));  // past the last view
}

// What a setup keeps of the views comes back as it was applied, and drives the views: the
// spectrum beside the chart in volts with a flat top window, the product on its own scale.
// A view that is hidden again computes nothing.
TEST_F(CaptureToolsScope, ViewStateAppliesAndAHiddenViewComputesNothing) {
  tab.show();
  ScopeViews& views = tools.Views();
  ScopeViewState state;
  state.view = ScopeView::SpectrumBeside;
  state.spectrum = {SpectrumWindow::FlatTop, SpectrumUnit::Volts, 8};
  state.math = {MathOperation::Product, 2.0};
  state.xy_equal_scales = true;
  views.ApplyState(state);
  const ScopeViewState back = views.State();
  EXPECT_EQ(back.view, state.view);
  EXPECT_EQ(back.spectrum.window, state.spectrum.window);
  EXPECT_EQ(back.spectrum.unit, state.spectrum.unit);
  EXPECT_EQ(back.spectrum.averages, 8);
  EXPECT_EQ(back.math.operation, MathOperation::Product);
  EXPECT_EQ(back.math.half_span, 2.0);
  EXPECT_TRUE(back.xy_equal_scales);
  EXPECT_EQ(scope.ViewSplitter().orientation(), Qt::Horizontal);
  EXPECT_TRUE(views.Spectrum().Panel()->isVisible());
  EXPECT_FALSE(views.Xy().Panel()->isVisible());
  EXPECT_EQ(scope.Chart1().AxisMaximum(ChartAxis::Math), 2.0);

  HandOverCapture();
  scope.TimerTCPTimer();
  // CH2's 100 Hz sine of 1 V amplitude: its peak in volts RMS.
  const std::optional<SpectrumPeak> peak = views.Spectrum().Peak(2);
  ASSERT_TRUE(peak);
  EXPECT_NEAR(peak->frequency_hz, 100.0, 10000.0 / 2048);
  EXPECT_NEAR(peak->rms, 1 / std::sqrt(2.0), 0.02);
  EXPECT_EQ(views.Spectrum().Shown(2).averaged, 1);
  // The product measured in its own row, in V².
  auto* table = Scope().MeasurementTable();
  EXPECT_FALSE(table->isRowHidden(2));
  EXPECT_TRUE(table->item(2, 0)->text().endsWith("V²")) << table->item(2, 0)->text().toStdString();
  const ChannelMeasurements& product = tools.Measurements().Measured(MeasurementTable::kMathRow);
  EXPECT_EQ(product.samples, 2048u);
  EXPECT_NEAR(product.maximum, 4.0, 1e-6);

  views.SetView(ScopeView::Time);
  HandOverCapture();
  scope.TimerTCPTimer();
  EXPECT_EQ(views.Spectrum().Shown(2).averaged, 1) << "a hidden view averaged a capture";
  EXPECT_FALSE(views.Spectrum().Panel()->isVisible());
}

}  // namespace
}  // namespace velmax
