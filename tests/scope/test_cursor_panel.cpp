// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor panel driven with the mouse on Chart1 and Chart2: arming, following, fixing, and
// the labels in each measuring mode.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "scope/cursor_button.h"
#include "scope/cursor_text.h"
#include "scope_fixture.h"

namespace velmax {
namespace {

class CursorPanelTest : public testing::ScopeFixture {
 protected:
  void SetUp() override {
    ScopeFixture::SetUp();
    tab.show();
    Chart().resize(900, 500);
    Chart().replot();  // lay the axes out so that pixels map onto values
  }
  ChartView& Chart() { return scope.Chart1(); }
  QString Text(const char* name) {
    if (auto* button = tab.findChild<QAbstractButton*>(name)) return button->text();
    return Find<QLabel>(name)->text();
  }
  // The pixel of a time and a CH1 level.
  QPoint At(double time, double ch1 = 0) const {
    return QPoint(qRound(scope.Chart1().xAxis->coordToPixel(time)),
                  qRound(scope.Chart1().yAxis->coordToPixel(ch1)));
  }
  void Send(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  void Move(QPoint at, QWidget* on = nullptr) {
    Send(on ? on : &Chart(), QEvent::MouseMove, Qt::NoButton, at);
  }
  void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    Send(&Chart(), QEvent::MouseButtonPress, button, at);
    Send(&Chart(), QEvent::MouseButtonRelease, button, at);
  }
  void Arm(const char* label) {
    auto* button = Find<CursorButton>(label);
    Send(button, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(2, 2));
    Send(button, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(2, 2));
  }
};

TEST_F(CursorPanelTest, StartTextsAndAClickBeforeAnyCursorIsFixed) {
  const struct {
    const char* name;
    const char* text;
  } start[] = {{"LabelT1", "T1"},        {"LabelT2", "T2"},         {"LabelY1", "Y1"},
               {"LabelY2", "Y2"},        {"LabelCh1Diff", "0.00V"}, {"LabelCh2Diff", "0.00V"},
               {"LabelT2T1Diff", "0us"}, {"LabelT2T1Freq", "0Hz"},  {"LabelNow1", "0.000V"},
               {"LabelNow2", "10.000V"}};
  for (const auto& s : start) EXPECT_EQ(Text(s.name), s.text) << s.name;
  for (const char* name : {"CursorT1", "CursorT2", "CursorY1", "CursorY2"}) {
    const int series = Chart().SeriesIndex(name);
    ASSERT_GE(series, 0) << name;
    EXPECT_FALSE(Chart().SeriesVisible(series));
  }
  Press(At(500), Qt::RightButton);
  EXPECT_EQ(Text("LabelCh1Diff"), "0.000V");
  EXPECT_EQ(Text("LabelCh2Diff"), "0.000V");
  EXPECT_EQ(Text("LabelT2T1Diff"), "0us");
  EXPECT_EQ(Text("LabelT2T1Freq"), "0.000Hz");
}

TEST_F(CursorPanelTest, ArmedCursorsFollowThePointerUntilALeftClickFixesThem) {
  // With nothing armed, moving changes only the pointer readouts (both level scales).
  Move(At(300, 7));
  EXPECT_NEAR(Text("LabelNow1").toDouble(), 7, 0.1);
  EXPECT_NEAR(Text("LabelNow2").toDouble(), 7, 0.1);  // both axes at -14 .. 14
  EXPECT_EQ(Text("LabelT2T1Diff"), "0us");

  Arm("LabelT1");
  EXPECT_TRUE(scope.Cursors().Armed(CursorPanel::kT1));
  const int line = scope.Cursors().LineSeries(CursorPanel::kT1);
  EXPECT_TRUE(Chart().SeriesVisible(line));
  Move(At(100.3));
  EXPECT_NEAR(Chart().Point(line, 0).x(), 100.3, 1.0);
  EXPECT_EQ(Chart().Point(line, 0).y(), -100);
  EXPECT_EQ(Chart().Point(line, 1).y(), 100);
  Press(At(100.3));
  EXPECT_FALSE(scope.Cursors().Armed(CursorPanel::kT1));

  Arm("LabelT2");
  Press(At(350.6));
  const float d = scope.Cursors().State().T2 - scope.Cursors().State().T1;
  EXPECT_NEAR(d, 250.3, 2.0);
  EXPECT_EQ(Text("LabelT2T1Diff"), QString::asprintf("%dus", static_cast<int>(d)));
  EXPECT_TRUE(Text("LabelT2T1Freq").endsWith("Hz"));
  EXPECT_NEAR(Text("LabelT2T1Freq").chopped(2).toDouble(), 1e6 / d, 0.01);

  // Moving on no longer moves the fixed line; Chart2's events use Chart1's axes.
  const QPointF fixed = Chart().Point(line, 0);
  Move(At(900), &scope.Chart2());
  EXPECT_EQ(Chart().Point(line, 0), fixed);

  // Y1 and Y2 fixed at the same height with one click: no difference.
  Arm("LabelY1");
  Arm("LabelY2");
  Move(At(600, 3));
  Press(At(600, 3));
  EXPECT_EQ(Text("LabelCh1Diff"), "0.000V");
  EXPECT_EQ(Text("LabelCh2Diff"), "0.000V");
  const int y1 = scope.Cursors().LineSeries(CursorPanel::kY1);
  EXPECT_EQ(Chart().Point(y1, 0).x(), -100000);
  EXPECT_NEAR(Chart().Point(y1, 1).y(), 3, 0.1);
}

TEST_F(CursorPanelTest, UnitsFollowTheMeasuringMode) {
  Arm("LabelY1");
  Press(At(100, 10));
  Arm("LabelY2");
  Press(At(100, 4));
  EXPECT_NEAR(Text("LabelCh1Diff").chopped(1).toDouble(), 6, 0.2);
  EXPECT_TRUE(Text("LabelCh1Diff").endsWith("V"));

  auto* mode = Scope().ModeBox();
  testing::Choose(mode, "高侧电流");
  Press(At(100), Qt::RightButton);  // any button recomputes
  EXPECT_TRUE(Text("LabelCh1Diff").endsWith("mA"));
  EXPECT_FALSE(Text("LabelCh2Diff").endsWith("mA"));
  EXPECT_TRUE(Text("LabelCh2Diff").endsWith("V"));

  testing::Choose(mode, "低速多通道");
  const QString ch1 = Text("LabelCh1Diff"), ch2 = Text("LabelCh2Diff");
  Arm("LabelY1");
  Press(At(100, -10));
  EXPECT_EQ(Text("LabelCh1Diff"), ch1);
  EXPECT_EQ(Text("LabelCh2Diff"), ch2);
}

// The same cursors from the keyboard: each cursor's button is a button to assistive
// technology; Enter or Space arms, the arrows move (further with Shift), Enter fixes.
TEST_F(CursorPanelTest, TheKeyboardArmsMovesAndFixesEachCursor) {
  auto key = [](QWidget* target, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers);
    QApplication::sendEvent(target, &release);
  };
  CursorPanel& cursors = scope.Cursors();
  for (auto c : {CursorPanel::kT1, CursorPanel::kT2, CursorPanel::kY1, CursorPanel::kY2}) {
    CursorButton* button = cursors.Button(c);
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->objectName().toStdString();
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Name), button->text());
  }
  const int t1_line = cursors.LineSeries(CursorPanel::kT1);
  auto t1_x = [&] { return Chart().Point(t1_line, 0).x(); };

  key(cursors.Button(CursorPanel::kT1), Qt::Key_Return);
  ASSERT_TRUE(cursors.Armed(CursorPanel::kT1));
  EXPECT_TRUE(Chart().SeriesVisible(t1_line));
  EXPECT_TRUE(cursors.Button(CursorPanel::kT1)->isDown()) << "armed is shown";
  EXPECT_TRUE(
      QAccessible::queryAccessibleInterface(cursors.Button(CursorPanel::kT1))->state().pressed);
  const double start = t1_x();
  key(cursors.Button(CursorPanel::kT1), Qt::Key_Right);
  const double small_step = t1_x() - start;
  EXPECT_GT(small_step, 0);
  key(cursors.Button(CursorPanel::kT1), Qt::Key_Up);  // a time cursor does not move up
  EXPECT_DOUBLE_EQ(t1_x() - start, small_step);
  key(cursors.Button(CursorPanel::kT1), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_GT(t1_x() - start - small_step, 5 * small_step);
  const double placed_at = t1_x();
  key(cursors.Button(CursorPanel::kT1), Qt::Key_Enter);
  EXPECT_FALSE(cursors.Armed(CursorPanel::kT1));
  EXPECT_FALSE(cursors.Button(CursorPanel::kT1)->isDown());
  EXPECT_TRUE(cursors.Placed(CursorPanel::kT1));
  EXPECT_NEAR(cursors.State().T1, placed_at, 1e-3);

  // Space arms T2 at the middle; two steps left and Enter: T2-T1 follows.
  key(cursors.Button(CursorPanel::kT2), Qt::Key_Space);
  ASSERT_TRUE(cursors.Armed(CursorPanel::kT2));
  key(cursors.Button(CursorPanel::kT2), Qt::Key_Left);
  key(cursors.Button(CursorPanel::kT2), Qt::Key_Left);
  key(cursors.Button(CursorPanel::kT2), Qt::Key_Return);
  EXPECT_NEAR(cursors.State().T2 - cursors.State().T1, start - 2 * small_step - placed_at,
              small_step);
  EXPECT_EQ(Text("LabelT2T1Diff"), scope::TimeDiffText(cursors.State().T1, cursors.State().T2));

  // Re-armed from the keyboard, T1 starts where it was fixed and a left arrow moves it back.
  key(cursors.Button(CursorPanel::kT1), Qt::Key_Return);
  EXPECT_NEAR(t1_x(), placed_at, small_step);
  key(cursors.Button(CursorPanel::kT1), Qt::Key_Return);

  // A level cursor: Down lowers it; Left and Right leave it.
  const int y1_line = cursors.LineSeries(CursorPanel::kY1);
  key(cursors.Button(CursorPanel::kY1), Qt::Key_Return);
  const double level = Chart().Point(y1_line, 0).y();
  key(cursors.Button(CursorPanel::kY1), Qt::Key_Right);
  EXPECT_DOUBLE_EQ(Chart().Point(y1_line, 0).y(), level);
  key(cursors.Button(CursorPanel::kY1), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_LT(Chart().Point(y1_line, 0).y(), level);
  key(cursors.Button(CursorPanel::kY1), Qt::Key_Return);
  EXPECT_NEAR(cursors.State().Y1Ch1, Chart().Point(y1_line, 0).y(), 1e-3);
  EXPECT_FALSE(cursors.Armed(CursorPanel::kY1));
}

}  // namespace
}  // namespace velmax
