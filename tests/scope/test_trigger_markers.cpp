// SPDX-License-Identifier: GPL-3.0-or-later
// The trigger as the user sets it beside the bars and on the chart: a level typed in volts,
// the level and position markers dragged on Chart1, the bars moved by the keys; each sends
// the block with the bar's position in its words, as a move of the bar itself does.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <cmath>

#include "core/register_map.h"
#include "scope/acquisition_panel.h"
#include "scope/trigger_markers.h"
#include "scope_fixture.h"

namespace velmax {
namespace {

constexpr int kLevelWord = 9;      // 0x0208
constexpr int kPositionWord = 10;  // 0x0209

class TriggerMarkersTest : public testing::ScopeFixture {
 protected:
  void SetUp() override {
    ScopeFixture::SetUp();
    tab.show();
    ASSERT_TRUE(PumpUntil([this] { return scope.Chart1().width() > 300; }));
    scope.Chart1().replot();
    engine.immediate.clear();
  }
  // The word of the last block sent at once.
  int LastWord(int word) const {
    EXPECT_FALSE(engine.immediate.empty());
    if (engine.immediate.empty()) return -1;
    return engine.immediate.back().words.at(static_cast<std::size_t>(word));
  }
  void Drag(const QPoint& from, const QPoint& to) {
    ChartView& chart = scope.Chart1();
    QMouseEvent press(QEvent::MouseButtonPress, from, chart.mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &press);
    QMouseEvent move(QEvent::MouseMove, to, chart.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, chart.mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &release);
  }
  void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
  }
  TriggerMarkers& Markers() { return scope.Trigger(); }
};

TEST_F(TriggerMarkersTest, ALevelTypedInVoltsGoesOutAsTheBarsPosition) {
  // CH1 at ±13.8V spans ±14 V: 1.5 V is (1.5 / 14 + 1) / 2 of 65535, rounded.
  Scope().TriggerVoltsBox()->setValue(1.5);
  EXPECT_EQ(LastWord(kLevelWord), 36278);
  EXPECT_EQ(Scope().TriggerLevelBar()->value(), 36278);
  EXPECT_EQ(Scope().TriggerVoltsLabel()->text(), "1.500V");
  EXPECT_EQ(Markers().LevelText(), "T 1.500V");
  EXPECT_NEAR(Markers().LevelVolts(), 1.5, 0.001);
  // Beyond the range: the bar's end.
  Scope().TriggerVoltsBox()->setValue(-20);
  EXPECT_EQ(LastWord(kLevelWord), 0);
  // The trigger on CH2 at ±100mV: the box takes the CH2 range.
  Scope().RangeGroup(2)->SetItemIndex(7);
  Scope().SetTriggerChannel("CH2");
  Scope().TriggerVoltsBox()->setValue(0.05);
  EXPECT_EQ(LastWord(kLevelWord), 49151);
  EXPECT_EQ(Markers().LevelText(), "T 0.050V");
}

TEST_F(TriggerMarkersTest, DraggedMarkersMoveTheBarsAndSendTheBlock) {
  ChartView& chart = scope.Chart1();
  const double time_span_before = chart.AxisMaximum(ChartAxis::Bottom);
  // The level line from mid scale to 7 V on the CH1 axis (three quarters of the bar).
  const QPoint level = Markers().LevelPixel();
  const int seven_volts = static_cast<int>(std::lround(chart.yAxis->coordToPixel(7.0)));
  Drag(level, QPoint(level.x(), seven_volts));
  EXPECT_NEAR(LastWord(kLevelWord), 49151, 65535 * 0.02);  // within a pixel's worth
  EXPECT_NEAR(Markers().LevelVolts(), 7.0, 0.3);
  // The position line: 50 % of 1K at 1M sits at 512 us; dragged to 256 us, 25 %.
  EXPECT_NEAR(Markers().PositionUs(), 512.0, 1e-9);
  const QPoint position = Markers().PositionPixel();
  const int quarter = static_cast<int>(std::lround(chart.xAxis->coordToPixel(256.0)));
  Drag(position, QPoint(quarter, position.y() + 30));
  EXPECT_NEAR(LastWord(kPositionWord), 25, 1);
  EXPECT_EQ(Scope().TriggerPositionBar()->value(), LastWord(kPositionWord));
  // A drag of a marker is no pan of the time axis.
  EXPECT_EQ(chart.AxisMaximum(ChartAxis::Bottom), time_span_before);
  // The position follows the depth: 25 % of 4K at 1M.
  Scope().SetDepth("4K");
  EXPECT_NEAR(Markers().PositionUs(), 4096 * LastWord(kPositionWord) / 100.0, 1e-9);
}

TEST_F(TriggerMarkersTest, BarsTakeTheKeysAndReadTheirValues) {
  QScrollBar* bars[] = {Scope().TriggerLevelBar(), Scope().TriggerPositionBar(),
                        Scope().OffsetBar(1), Scope().OffsetBar(2)};
  for (QScrollBar* bar : bars) {
    EXPECT_TRUE(bar->focusPolicy() & Qt::TabFocus) << bar->objectName().toStdString();
  }
  QScrollBar* level = Scope().TriggerLevelBar();
  Key(level, Qt::Key_Right);
  EXPECT_EQ(level->value(), 32767 + 655);  // 1 % of the bar, not one count
  EXPECT_EQ(LastWord(kLevelWord), 32767 + 655);
  Key(level, Qt::Key_PageUp);
  EXPECT_EQ(level->value(), 32767 + 655 + 6553);
  EXPECT_EQ(level->accessibleDescription(), Scope().TriggerVoltsLabel()->text());
  QScrollBar* position = Scope().TriggerPositionBar();
  Key(position, Qt::Key_Left);
  EXPECT_EQ(position->value(), 49);
  EXPECT_EQ(position->accessibleDescription(), "49%");
  QScrollBar* offset = Scope().OffsetBar(1);
  Key(offset, Qt::Key_PageUp);
  EXPECT_EQ(offset->accessibleDescription(), QString("%1%").arg(offset->value() - 50));
  EXPECT_NE(offset->value(), 50);
}

}  // namespace
}  // namespace velmax
