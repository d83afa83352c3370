// SPDX-License-Identifier: GPL-3.0-or-later
// The chart view: bulk loads, automatic and manual axes, the zoom history and the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <vector>

#include "scope/chart_view.h"
#include "support/qt_test_app.h"

namespace velmax {
namespace {

// Fixture shared by the chart tests: a chart 640 by 400 with one series on each level axis and a
// manual time axis of 0 .. 1000. Input goes in as Qt events sent straight to the widget, and
// results are read back through the chart's own getters. Pixel positions depend on the present
// axis range, so a test that changes a range replots before it aims the mouse.
class ChartViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    left = chart.AddSeries("L", ChartAxis::Left, Qt::cyan);
    right = chart.AddSeries("R", ChartAxis::Right, Qt::yellow);
    chart.resize(640, 400);
    chart.SetAxisRange(ChartAxis::Bottom, 0, 1000);
    // Lay the axes out now so that pixels map onto values.
    chart.replot();
  }
  // The count comes from times alone, so levels must hold at least as many values.
  void Load(int series, std::vector<double> times, std::vector<double> levels) {
    chart.LoadSeries(series, times.data(), levels.data(), times.size());
  }
  // button is the one that caused the event and held the ones down once it has happened, so a move
  // passes NoButton with the dragging button in held, and a release the reverse. sendEvent returns
  // after the event is handled, so a test can check the effect on its next line.
  void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
    QMouseEvent event(type, QPointF(at), chart.mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&chart, &event);
  }
  void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, button, button, from);
    Mouse(QEvent::MouseMove, Qt::NoButton, button, (from + to) / 2);
    Mouse(QEvent::MouseMove, Qt::NoButton, button, to);
    Mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, to);
  }
  // Rounded to a whole pixel, so a time that passes through here and back can differ slightly; the
  // tests allow for that with a tolerance or read the value back from the pixel.
  int PixelOfTime(double t) const { return qRound(chart.xAxis->coordToPixel(t)); }
  int MiddleY() const { return chart.axisRect()->center().y(); }

  ChartView chart;
  // -1 is also what SeriesIndex returns for an unknown name, so it cannot pass for a real series
  // before SetUp fills it in.
  int left = -1;
  int right = -1;
};

TEST_F(ChartViewTest, LoadReplacesAllPointsAndClearEmpties) {
  Load(left, {0, 1, 2, 3}, {5, 6, 7, 8});
  // Shorter than the first load on purpose: points left over from it would show in the count.
  Load(left, {10, 20}, {-1, -2});
  ASSERT_EQ(chart.PointCount(left), 2);
  EXPECT_EQ(chart.Point(left, 0), QPointF(10, -1));
  EXPECT_EQ(chart.Point(left, 1), QPointF(20, -2));
  EXPECT_EQ(chart.PointCount(right), 0);
  chart.ClearSeries(left);
  EXPECT_EQ(chart.PointCount(left), 0);
  EXPECT_EQ(chart.SeriesIndex("R"), right);
  EXPECT_EQ(chart.SeriesIndex("nothing"), -1);
  // Only indices 0 and 1 exist. With a count of zero the null pointers are no cause for failure,
  // so the index alone must be what throws.
  EXPECT_THROW(chart.LoadSeries(7, nullptr, nullptr, 0), std::out_of_range);
}

TEST_F(ChartViewTest, AutomaticAxisFollowsOnlyVisibleSeriesOnIt) {
  chart.SetAxisRange(ChartAxis::Left, -10, 10);
  chart.SetAxisRange(ChartAxis::Right, -1, 1);
  // Loaded before the left axis turns automatic, so that a leak of -300 .. 300 from the other axis
  // would show.
  Load(right, {0, 1}, {-300, 300});
  chart.SetAxisAutomatic(ChartAxis::Left, true);
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Left), -10);  // no data on the left yet

  Load(left, {0, 1, 2}, {-2, 7, 3});
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Left), -2);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Left), 7);
  Load(left, {0, 1}, {-40, 1});  // the next capture widens it again
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Left), -40);
  // The maximum falls from 7 to 1 while the minimum drops to -40: the range is fitted afresh to
  // the new data, not merged with the old one.
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Left), 1);
  // The manual right axis stays put.
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Right), -1);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Right), 1);

  // A hidden series no longer counts.
  const int extra = chart.AddSeries("L2", ChartAxis::Left, Qt::red);
  Load(extra, {0, 1}, {-500, 500});
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Left), 500);
  // Hiding refits the axis at once, with no new load: back to the maximum of 1 from the last left
  // capture.
  chart.SetSeriesVisible(extra, false);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Left), 1);

  // Setting a range makes the axis manual again: later data leaves it alone.
  chart.SetAxisRange(ChartAxis::Left, -10, 10);
  EXPECT_FALSE(chart.AxisAutomatic(ChartAxis::Left));
  Load(left, {0, 1}, {-90, 90});
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Left), -10);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Left), 10);
}

TEST_F(ChartViewTest, AutomaticAxisAroundAFlatTraceHasASpan) {
  chart.SetAxisAutomatic(ChartAxis::Left, true);
  Load(left, {0, 1, 2}, {3, 3, 3});
  // Lowest and highest level are both 3, which would give an axis of zero span. Only room on both
  // sides is required here, not how much.
  EXPECT_LT(chart.AxisMinimum(ChartAxis::Left), 3);
  EXPECT_GT(chart.AxisMaximum(ChartAxis::Left), 3);
}

TEST_F(ChartViewTest, ZoomHistoryStepsBackInOrder) {
  chart.ZoomTime(100, 500);
  chart.ZoomTime(300, 200);  // either order
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Bottom), 200);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Bottom), 300);
  EXPECT_EQ(chart.ZoomDepth(), 2);
  chart.ZoomTime(250, 250);  // no span, no step
  EXPECT_EQ(chart.ZoomDepth(), 2);

  ASSERT_TRUE(chart.UndoZoom());
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Bottom), 100);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Bottom), 500);
  ASSERT_TRUE(chart.UndoZoom());
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Bottom), 0);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Bottom), 1000);
  EXPECT_FALSE(chart.UndoZoom());

  // The history is bounded; the newest steps survive.
  for (int i = 0; i < 200; ++i) chart.ZoomTime(i, i + 10);
  EXPECT_LE(chart.ZoomDepth(), 64);
  ASSERT_TRUE(chart.UndoZoom());
  // The last zoom was 199 .. 209, so one step back gives the one before it, 198 .. 208. The cap
  // must therefore drop the oldest steps, not refuse new ones.
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Bottom), 198);
}

TEST_F(ChartViewTest, RightDragZoomsForwardAndStepsBackBackward) {
  // One pixel covers 1000 / width time units; the factor 1.5 leaves room for rounding at the ends
  // of the drag.
  const double tolerance = 1000.0 / chart.axisRect()->width() * 1.5;  // about a pixel
  Drag(Qt::RightButton, QPoint(PixelOfTime(200), MiddleY()), QPoint(PixelOfTime(600), MiddleY()));
  EXPECT_NEAR(chart.AxisMinimum(ChartAxis::Bottom), 200, tolerance);
  EXPECT_NEAR(chart.AxisMaximum(ChartAxis::Bottom), 600, tolerance);
  EXPECT_EQ(chart.ZoomDepth(), 1);

  // A right click without a drag changes nothing.
  Drag(Qt::RightButton, QPoint(300, MiddleY()), QPoint(301, MiddleY()));
  EXPECT_EQ(chart.ZoomDepth(), 1);

  Drag(Qt::RightButton, QPoint(500, MiddleY()), QPoint(100, MiddleY()));
  // Exact, unlike the forward drag: the span comes from the history, not from the pixels dragged
  // over.
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Bottom), 0);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Bottom), 1000);
  EXPECT_EQ(chart.ZoomDepth(), 0);
}

TEST_F(ChartViewTest, LeftDragPansTimeOnlyAndWheelZoomsAboutThePointer) {
  chart.SetAxisRange(ChartAxis::Left, -10, 10);
  const QPoint from(PixelOfTime(500), MiddleY());
  // The 60 pixels downwards are there to show that the level axis ignores them. Dragging left
  // brings later times into view, so the minimum rises above 0.
  Drag(Qt::LeftButton, from, from + QPoint(-100, 60));
  const double shift = chart.AxisMinimum(ChartAxis::Bottom);
  EXPECT_GT(shift, 0);
  EXPECT_NEAR(chart.AxisMaximum(ChartAxis::Bottom) - shift, 1000, 1e-6);
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Left), -10);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Left), 10);
  // A pan from a manual span leaves no zoom step, whereas the wheel below does.
  EXPECT_EQ(chart.ZoomDepth(), 0);

  chart.SetAxisRange(ChartAxis::Bottom, 0, 1000);
  chart.replot();
  const QPointF at(PixelOfTime(250), MiddleY());
  const double under_pointer = chart.PixelToValue(ChartAxis::Bottom, at.x());
  // An angle delta of 120 is one wheel notch.
  QWheelEvent wheel(at, chart.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&chart, &wheel);
  const double span = chart.AxisMaximum(ChartAxis::Bottom) - chart.AxisMinimum(ChartAxis::Bottom);
  // One notch keeps 0.8 of the span. About a pointer at 250 that turns 0 .. 1000 into roughly 50
  // .. 850, with the time under the pointer unmoved.
  EXPECT_NEAR(span, 800, 1e-6);
  EXPECT_NEAR(chart.PixelToValue(ChartAxis::Bottom, at.x()), under_pointer, 1e-6);
  EXPECT_EQ(chart.ZoomDepth(), 1);
  EXPECT_TRUE(chart.UndoZoom());
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Bottom), 1000);
}

TEST_F(ChartViewTest, PixelsMapOntoEachLevelAxis) {
  chart.SetAxisRange(ChartAxis::Left, -10, 10);
  chart.SetAxisRange(ChartAxis::Right, 0, 100);
  chart.replot();
  const QRect plot = chart.axisRect()->rect();
  const QPoint top_left = plot.topLeft();
  const QPointF left_value = chart.PixelToTimeLevel(top_left, ChartAxis::Left);
  const QPointF right_value = chart.PixelToTimeLevel(plot.bottomRight(), ChartAxis::Right);
  const double per_pixel = 1000.0 / plot.width();
  EXPECT_NEAR(left_value.x(), 0, 1.5 * per_pixel);
  // Pixel rows count downwards, so the top row holds the highest level and the bottom row the
  // lowest.
  EXPECT_NEAR(left_value.y(), 10, 20.0 / plot.height() * 1.5);
  EXPECT_NEAR(right_value.x(), 1000, 1.5 * per_pixel);
  EXPECT_NEAR(right_value.y(), 0, 100.0 / plot.height() * 1.5);

  // An inverted axis turns the mapping over.
  chart.SetAxisInverted(ChartAxis::Left, true);
  chart.replot();
  EXPECT_NEAR(chart.PixelToValue(ChartAxis::Left, plot.top()), -10, 20.0 / plot.height() * 1.5);
}

// A long trace reaches the plot as its envelope for the present span and width; all its points
// stay readable, and zooming in hands over the samples themselves.
TEST_F(ChartViewTest, PlotGetsAnEnvelopeRebuiltOnZoomAndUnscaledSeriesStayOutOfAutoScale) {
  const std::size_t n = 262144;
  std::vector<double> times(n), levels(n);
  for (std::size_t i = 0; i < n; ++i) {
    times[i] = i * 0.5;  // 0 .. 131071.5
    // Neighbouring samples alternate between the extremes, so a plot that merely skipped samples
    // could lose one side of the trace.
    levels[i] = (i % 2) ? 1.0 : -1.0;
  }
  chart.LoadSeries(left, times.data(), levels.data(), n);
  chart.replot();
  EXPECT_EQ(chart.PointCount(left), static_cast<int>(n));
  EXPECT_EQ(chart.Point(left, 12345), QPointF(6172.5, 1));
  const int width = chart.axisRect()->width();
  // The time axis still shows 0 .. 1000, which is 2001 samples at 0.5 apart. That is more than two
  // per pixel column in a chart 640 wide, so the trace has to be thinned.
  EXPECT_LE(chart.PlottedPointCount(left), 2 * width + 2);
  EXPECT_GE(chart.PlottedPointCount(left), width);

  chart.ZoomTime(100, 125);
  chart.replot();
  EXPECT_EQ(chart.PlottedPointCount(left), 51 + 2);  // 100.0 .. 125.0 and one either side

  const int line = chart.AddSeries("cursor", ChartAxis::Left, Qt::red);
  chart.SetSeriesScaled(line, false);
  // Reaches far beyond the trace's -1 .. 1; if it counted, the automatic axis would open to -100
  // .. 100.
  Load(line, {0, 0}, {-100, 100});
  chart.SetAxisAutomatic(ChartAxis::Left, true);
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Left), -1);
  EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Left), 1);
}

// FitTime makes the time axis follow the data (what a double click and Home do); a zoom or a
// pan ends that, and stepping back through the history returns to following.
TEST_F(ChartViewTest, FitTimeFollowsTheDataUntilTheUserChoosesASpan) {
  int chosen = 0;
  QObject::connect(&chart, &ChartView::TimeSpanChosen, [&] { ++chosen; });
  Load(left, {0, 2000, 4000}, {0, 1, 0});
  auto expect_span = [&](double from, double to) {
    EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Bottom), from);
    EXPECT_DOUBLE_EQ(chart.AxisMaximum(ChartAxis::Bottom), to);
  };
  expect_span(0, 1000);  // manual until fitted

  // One way of asking for the fit; how labels a failure through SCOPED_TRACE.
  struct Fit {
    const char* how;
    std::function<void()> act;
  };
  const Fit fits[] = {
      {"call", [&] { chart.FitTime(); }},
      {"double click",
       [&] {
         const QPoint at(PixelOfTime(500), MiddleY());
         // Qt's own order for a double click: the first press and release arrive as a plain click
         // before the double click event.
         Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
         Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
         Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, at);
         Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
       }},
      {"Home",
       [&] {
         QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
         QApplication::sendEvent(&chart, &home);
       }},
  };
  for (const Fit& fit : fits) {
    SCOPED_TRACE(fit.how);
    // Puts the axis back to a manual span, so each way of fitting has to turn following on by
    // itself.
    chart.ZoomTime(100, 300);
    chart.replot();
    fit.act();
    expect_span(0, 4000);
    EXPECT_TRUE(chart.AxisAutomatic(ChartAxis::Bottom));
    Load(left, {0, 2000, 8000}, {0, 1, 0});  // a longer capture: the axis follows it
    expect_span(0, 8000);
    Load(left, {0, 2000, 4000}, {0, 1, 0});
    expect_span(0, 4000);
  }

  // A pan ends the following, once per drag, and is reported.
  chart.replot();
  // Drops whatever the zooms in the loop have counted.
  chosen = 0;
  const QPoint from(PixelOfTime(2000), MiddleY());
  Drag(Qt::LeftButton, from, from + QPoint(-80, 0));
  EXPECT_FALSE(chart.AxisAutomatic(ChartAxis::Bottom));
  // Drag sends two moves, yet the signal comes once.
  EXPECT_EQ(chosen, 1);
  const double panned = chart.AxisMinimum(ChartAxis::Bottom);
  EXPECT_GT(panned, 0);
  Load(left, {0, 2000, 8000}, {0, 1, 0});
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Bottom), panned);

  // Fit, zoom, then step back: following again, and the data's span comes back with it.
  chart.FitTime();
  expect_span(0, 8000);
  // Earlier zooms and fits have left steps behind, so the depth is compared with this value and
  // not with a fixed number.
  const int depth = chart.ZoomDepth();
  chart.ZoomTime(1000, 2000);
  // The pan made one and this zoom the second, so FitTime in between did not report a chosen span.
  EXPECT_EQ(chosen, 2);
  EXPECT_FALSE(chart.AxisAutomatic(ChartAxis::Bottom));
  ASSERT_TRUE(chart.UndoZoom());
  EXPECT_EQ(chart.ZoomDepth(), depth);
  EXPECT_TRUE(chart.AxisAutomatic(ChartAxis::Bottom));
  // A new length, 3000 instead of 8000, tells live following apart from a merely restored span.
  Load(left, {0, 2000, 3000}, {0, 1, 0});
  expect_span(0, 3000);
  // One more step back: the panned, manual span before the fit.
  ASSERT_TRUE(chart.UndoZoom());
  // The fit was itself a step in the history, and each step brings back whether the axis was
  // following as well as its span.
  EXPECT_FALSE(chart.AxisAutomatic(ChartAxis::Bottom));
  EXPECT_DOUBLE_EQ(chart.AxisMinimum(ChartAxis::Bottom), panned);
}

}  // namespace
}  // namespace velmax
