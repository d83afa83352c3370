// SPDX-License-Identifier: GPL-3.0-or-later
// The scope module at start-up: widgets and names, the start-up traces and axes of both charts,
// the range handlers with their axis rule, and the capture depth.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollBar>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/register_map.h"
#include "scope/scope_module.h"
#include "support/controls.h"
#include "support/fake_engine_commands.h"
#include "support/qt_test_app.h"
#include "support/scope_driver.h"
#include "widgets/radio_group.h"

namespace velmax {
namespace {

using testing::FakeEngineCommands;
using testing::Write06H;

// Checks what the scope module shows and what it sends, using a fake engine that records commands
// instead of talking to a device. The fixture builds a module under a bare parent widget. At that
// point no range is chosen and nothing has been posted, and StartUp then loads the traces and
// selects the first ranges. Tests act through the offset bars, range buttons, depth box or a
// handler, then read back the recorded posts and the chart axes. The parameterised range cases
// build their own engine, parent and module, so each begins with no range chosen.
class ScopeModuleTest : public ::testing::Test {
 protected:
  // What the main window's start-up does with the module, in its order.
  void StartUp() {
    scope.SetStartupHeightState();
    scope.LoadStartupTraces();
    // Chooses item 0 in both groups, which posts two range writes and leaves both level axes of
    // Chart1 at -14..14. A test that needs untouched ranges or an empty post list must therefore
    // not call StartUp.
    scope.SelectFirstRanges();
  }
  // Searches all descendants of root, not just direct children. A miss is recorded as a failure
  // but does not stop the test, so a caller that goes on to use the pointer must assert on it
  // first.
  template <typename T>
  T* Find(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  RadioGroup* Group(int channel) { return testing::Scope(scope.RangePanel()).RangeGroup(channel); }
  QScrollBar* Bar(int channel) { return testing::Scope(scope.ChartPanel()).OffsetBar(channel); }

  FakeEngineCommands engine;
  QWidget tab;
  // Declared last because it is built from the engine and the tab. It is also destroyed first and
  // so leaves its parent's child list; otherwise the tab's destructor would try to delete a member
  // object.
  ScopeModule scope{engine, &tab};
};

TEST_F(ScopeModuleTest, WidgetsCarryTheirNamesAndStartValues) {
  ASSERT_NE(Find<ChartView>(scope.ChartPanel(), "Chart1"), nullptr);
  EXPECT_EQ(scope.LogicChart()->objectName(), "Chart2");
  // Every control is found by name and has an accessible name.
  for (QWidget* w : tab.findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                         qobject_cast<QAbstractSlider*>(w) || qobject_cast<ChartView*>(w) ||
                         qobject_cast<QGroupBox*>(w);
    // Radio buttons pass the QAbstractButton cast above, so they need this separate exemption.
    // Their texts are checked through the range groups below.
    if (!control || qobject_cast<QRadioButton*>(w)) continue;
    // The scroll bars of a box's list are the box's own parts.
    if (qobject_cast<QAbstractItemView*>(w->parentWidget() ? w->parentWidget()->parentWidget()
                                                           : nullptr)) {
      // Qt puts a list's scroll bar in a container widget inside the list, which is why the test
      // looks at the grandparent. A widget without a grandparent yields null, fails the cast and
      // is checked normally.
      continue;
    }
    // Each check prints the other name, because the one being tested is empty when it fails.
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    EXPECT_FALSE(w->objectName().isEmpty()) << w->accessibleName().toStdString();
  }
  for (int channel : {1, 2}) {
    QScrollBar* bar = Bar(channel);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 50);

    RadioGroup* group = Group(channel);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), channel == 1 ? "CH1量程" : "CH2量程");
    const QStringList expected = {"±13.8V", "±6.4V",  "±3.2V",  "±1.6V",
                                  "±800mV", "±400mV", "±200mV", "±100mV"};
    ASSERT_EQ(group->ItemCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(group->ItemText(i), expected[i]);
    EXPECT_EQ(group->ItemIndex(), -1);  // chosen by the start-up
  }
  auto* depth = testing::Scope(scope.RangePanel()).DepthBox();
  ASSERT_NE(depth, nullptr);
  EXPECT_FALSE(depth->isEditable());
  // Building the module sends nothing. Later tests rely on this when they compare the whole list
  // of posts.
  EXPECT_TRUE(engine.posts.empty());
}

TEST_F(ScopeModuleTest, StartUpLoadsTheWaveTracesAndAxesOfChart1) {
  StartUp();
  // The height state is kept apart from the axis limits: it still reads 10 here, although the
  // chosen range has set the axis to ±14.
  EXPECT_FLOAT_EQ(scope.HeightHalfSpan(), 10.0f);
  EXPECT_FLOAT_EQ(scope.HeightCentre(), 0.0f);

  ChartView& c = scope.Chart1();
  EXPECT_EQ(c.SeriesTitle(scope.WaveCH1()), "WaveCH1");
  EXPECT_EQ(c.SeriesTitle(scope.WaveCH2()), "WaveCH2");
  EXPECT_EQ(c.SeriesColour(scope.WaveCH1()), QColor(Qt::cyan));
  EXPECT_EQ(c.SeriesColour(scope.WaveCH2()), QColor(Qt::yellow));
  EXPECT_EQ(c.SeriesLevelAxis(scope.WaveCH1()), ChartAxis::Left);
  EXPECT_EQ(c.SeriesLevelAxis(scope.WaveCH2()), ChartAxis::Right);

  // Sine of amplitude 5, period 256 points; square of period 100, low first.
  ASSERT_EQ(c.PointCount(scope.WaveCH1()), 1024);
  const struct {
    int i;
    double level;
  } sine[] = {{0, 0.0}, {64, 5.0}, {128, 0.0}, {192, -5.0}, {32, 3.5355}, {1023, -0.1227}};
  // The level is 5·sin(2πi/256). Point 32 is an eighth of a period, 5·sin 45° = 3.5355, and point
  // 1023 is one step short of four full periods, hence slightly negative. The expected values are
  // rounded to four decimals, so the tolerance is 1e-3.
  for (const auto& p : sine) {
    const QPointF point = c.Point(scope.WaveCH1(), p.i);
    EXPECT_DOUBLE_EQ(point.x(), p.i);
    EXPECT_NEAR(point.y(), p.level, 1e-3) << p.i;
  }
  ASSERT_EQ(c.PointCount(scope.WaveCH2()), 1024);
  const struct {
    int i;
    double level;
  } square[] = {{0, -5}, {49, -5}, {50, 5}, {99, 5}, {100, -5}, {1023, -5}};
  // The level is low while i mod 100 is below 50. Point 1023 leaves 23, so the trace ends low.
  for (const auto& p : square) {
    EXPECT_EQ(c.Point(scope.WaveCH2(), p.i), QPointF(p.i, p.level)) << p.i;
  }

  EXPECT_EQ(c.AxisTitle(ChartAxis::Bottom), "(us)");
  EXPECT_EQ(c.AxisTitle(ChartAxis::Left), "(V)");
  EXPECT_EQ(c.AxisTitle(ChartAxis::Right), "(V)");
  EXPECT_DOUBLE_EQ(c.AxisMinimum(ChartAxis::Bottom), -100);
  EXPECT_DOUBLE_EQ(c.AxisMaximum(ChartAxis::Bottom), 1200);
  // The first range with the bars in the middle.
  for (ChartAxis axis : {ChartAxis::Left, ChartAxis::Right}) {
    EXPECT_FALSE(c.AxisAutomatic(axis));
    // The item reads ±13.8V, but its axis spans 28 V; with the bar at 50 half of that lies on each
    // side of zero.
    EXPECT_DOUBLE_EQ(c.AxisMinimum(axis), -14);
    EXPECT_DOUBLE_EQ(c.AxisMaximum(axis), 14);
  }
}

TEST_F(ScopeModuleTest, StartUpLoadsTheLogicPatternAndAxesOfChart2) {
  StartUp();
  auto& c = scope.Chart2();
  ASSERT_EQ(c.SeriesCount(), 14);
  // Line k sits at 13 - k: 0.8 above it, 0.2 above it every k + 2 points at (k + 2) div 2.
  const struct {
    int k, i;
    double level;
  } points[] = {{0, 0, 13.8}, {0, 1, 13.2},  {0, 2, 13.8}, {0, 4095, 13.2}, {1, 1, 12.2},
                {1, 2, 12.8}, {1, 4, 12.2},  {2, 2, 11.2}, {2, 6, 11.2},    {2, 3, 11.8},
                {13, 7, 0.2}, {13, 22, 0.2}, {13, 8, 0.8}, {13, 0, 0.8},    {6, 4, 7.2},
                {6, 12, 7.2}, {6, 5, 7.8}};
  for (int k = 0; k < 14; ++k) {
    EXPECT_EQ(c.SeriesTitle(k), QString("D%1").arg(k));
    EXPECT_TRUE(c.SeriesStepped(k));
    EXPECT_EQ(c.PointCount(k), 4096);
  }
  for (const auto& p : points) {
    const QPointF point = c.Point(p.k, p.i);
    EXPECT_DOUBLE_EQ(point.x(), p.i);
    EXPECT_NEAR(point.y(), p.level, 1e-12) << "D" << p.k << " point " << p.i;
  }
  EXPECT_DOUBLE_EQ(c.AxisMinimum(ChartAxis::Left), 0);
  EXPECT_DOUBLE_EQ(c.AxisMaximum(ChartAxis::Left), 13.8);
  EXPECT_TRUE(c.AxisInverted(ChartAxis::Left));
  // A label on every line level, printed as a whole number.
  QVector<double> ticks;
  QVector<QString> labels;
  // Asking the ticker directly gives the labels without a repaint; the null argument skips the
  // sub-ticks. The range ends at 13.8, so 13 is the last whole level.
  c.yAxis->ticker()->generate(c.yAxis->range(), c.locale(), 'f', c.yAxis->numberPrecision(), ticks,
                              nullptr, &labels);
  QVector<QString> whole;
  for (int n = 0; n <= 13; ++n) whole << QString::number(n);
  EXPECT_EQ(labels, whole);
  EXPECT_DOUBLE_EQ(c.AxisMinimum(ChartAxis::Bottom), -100);
  EXPECT_DOUBLE_EQ(c.AxisMaximum(ChartAxis::Bottom), 1200);
  EXPECT_FALSE(c.AxisShown(ChartAxis::Bottom));
  EXPECT_TRUE(c.AxisShown(ChartAxis::Left));
}

TEST_F(ScopeModuleTest, SelectFirstRangesLeavesTheCh2WritePending) {
  StartUp();
  const std::vector<testing::RecordedCommand> expected = {Write06H(reg::kCh1Range, 0),
                                                          Write06H(reg::kCh2Range, 0)};
  EXPECT_EQ(engine.posts, expected);
  // Both writes appear in posts, but pending holds a single command, and after start-up that is
  // the later one, for CH2.
  ASSERT_TRUE(engine.pending.has_value());
  // The literal address pins the register itself, so a changed constant in the register map would
  // be noticed here.
  EXPECT_EQ(*engine.pending, Write06H(0x0203, 0));
  EXPECT_EQ(Group(1)->ItemIndex(), 0);
  EXPECT_EQ(Group(2)->ItemIndex(), 0);
}

// Each case in a fresh module: the bar is placed first, then the range is chosen.
struct RangeCase {
  int channel;
  int item;
  // Offset bar position, 0 to 100; 50 centres the span on zero.
  int bar;
  double minimum;
  double maximum;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RangeCase.
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << "CH" << c.channel << " item " << c.item << " bar " << c.bar << " -> " << c.minimum
      << " .. " << c.maximum;
}

class RangeRuleTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeRuleTest, ChoosingARangePostsItsIndexAndPlacesTheAxis) {
  const RangeCase& rc = GetParam();
  FakeEngineCommands engine;
  QWidget tab;
  ScopeModule scope(engine, &tab);
  auto* group = testing::Scope(scope.RangePanel()).RangeGroup(rc.channel);
  auto* bar = testing::Scope(scope.ChartPanel()).OffsetBar(rc.channel);
  const ChartAxis axis = rc.channel == 1 ? ChartAxis::Left : ChartAxis::Right;
  const ChartAxis other = rc.channel == 1 ? ChartAxis::Right : ChartAxis::Left;
  // Read before anything moves, so the test can show that one channel's range leaves the other
  // channel's axis exactly as it was.
  const double other_min = scope.Chart1().AxisMinimum(other);
  const double other_max = scope.Chart1().AxisMaximum(other);

  // Moving the bar while no range is chosen must post nothing, or the count of one post below
  // would fail.
  bar->setValue(rc.bar);
  // The user's click on the button, as the class library's group reports it.
  QRadioButton* button = nullptr;
  // The button is found by its label, which works because the eight texts in a group all differ.
  for (QRadioButton* b : group->findChildren<QRadioButton*>()) {
    if (b->text() == group->ItemText(rc.item)) button = b;
  }
  ASSERT_NE(button, nullptr);
  button->click();

  const std::uint16_t reg = rc.channel == 1 ? 0x0202 : 0x0203;
  ASSERT_EQ(engine.posts.size(), 1u);
  EXPECT_EQ(engine.posts[0], Write06H(reg, static_cast<std::uint16_t>(rc.item)));
  EXPECT_NEAR(scope.Chart1().AxisMinimum(axis), rc.minimum, 1e-9);
  EXPECT_NEAR(scope.Chart1().AxisMaximum(axis), rc.maximum, 1e-9);
  EXPECT_FALSE(scope.Chart1().AxisAutomatic(axis));
  EXPECT_EQ(scope.Chart1().AxisMinimum(other), other_min);
  EXPECT_EQ(scope.Chart1().AxisMaximum(other), other_max);

  // Clicking the chosen item again changes nothing and posts nothing.
  button->click();
  EXPECT_EQ(engine.posts.size(), 1u);
}

// The limits are span·(bar/100 - 1) and span·bar/100. For item 1 the span is 12.8, so bar 60 gives
// -5.12 and 7.68; bar 0 puts the whole span below zero and bar 100 puts it above.
INSTANTIATE_TEST_SUITE_P(
    RangesAndOffsets, RangeRuleTest,
    ::testing::Values(RangeCase{1, 0, 50, -14, 14}, RangeCase{1, 7, 50, -0.1, 0.1},
                      RangeCase{1, 0, 75, -7, 21}, RangeCase{1, 1, 60, -5.12, 7.68},
                      RangeCase{1, 5, 100, 0, 0.8}, RangeCase{2, 0, 0, -28, 0},
                      RangeCase{2, 3, 100, 0, 3.2}, RangeCase{2, 4, 25, -1.2, 0.4},
                      RangeCase{2, 6, 50, -0.2, 0.2}, RangeCase{2, 2, 1, -6.336, 0.064}),
    [](const ::testing::TestParamInfo<RangeCase>& info) {
      // Test names may hold only letters, digits and underscores and must be unique, so two cases
      // may not share channel, item and bar.
      return "CH" + std::to_string(info.param.channel) + "_item" + std::to_string(info.param.item) +
             "_bar" + std::to_string(info.param.bar);
    });

TEST_F(ScopeModuleTest, AHandlerRunWithNoItemChosenChoosesTheFirstOnce) {
  Bar(1)->setValue(75);
  // Calls the handler while the group's index is still -1. It falls back to item 0, and the single
  // expected post shows that choosing the item inside the handler does not send the write twice.
  scope.Acquisition().Radio_CH1GainClick();
  const std::vector<testing::RecordedCommand> expected = {Write06H(reg::kCh1Range, 0)};
  EXPECT_EQ(engine.posts, expected);
  EXPECT_EQ(Group(1)->ItemIndex(), 0);
  // The fallback still honours the bar: 28·(0.75 - 1) = -7.
  EXPECT_DOUBLE_EQ(scope.Chart1().AxisMinimum(ChartAxis::Left), -7);
  EXPECT_DOUBLE_EQ(scope.Chart1().AxisMaximum(ChartAxis::Left), 21);
}

TEST_F(ScopeModuleTest, SampleCountFollowsTheDepthBox) {
  auto* depth = testing::Scope(scope.RangePanel()).DepthBox();
  ASSERT_NE(depth, nullptr);
  const QStringList items = {"1K", "2K", "4K", "8K", "16K"};
  ASSERT_EQ(depth->count(), items.size());
  for (int i = 0; i < items.size(); ++i) EXPECT_EQ(depth->itemText(i), items[i]);
  EXPECT_EQ(depth->currentIndex(), 0);
  EXPECT_EQ(scope.SampleCount(), 1024u);

  std::vector<std::uint32_t> reported;
  // The slot runs directly inside each choice, so no event loop is needed before the reported
  // values are compared.
  QObject::connect(&scope, &ScopeModule::SampleCountChanged,
                   [&](std::uint32_t n) { reported.push_back(n); });
  const struct {
    const char* item;
    std::uint32_t samples;
  } cases[] = {{"4K", 4096}, {"16K", 16384}, {"2K", 2048}, {"8K", 8192}};
  // Each case differs from the item before it, starting from 1K, so every choice is a real change
  // and yields one signal and one post.
  for (const auto& c : cases) {
    testing::Choose(depth, c.item);
    EXPECT_EQ(scope.SampleCount(), c.samples) << c.item;
  }
  EXPECT_EQ(reported, (std::vector<std::uint32_t>{4096, 16384, 2048, 8192}));
  // Each change posts the depth item to 0x0207.
  ASSERT_EQ(engine.posts.size(), 4u);
  // The register takes the item's index, not the sample count: 8K is item 3.
  EXPECT_EQ(engine.posts.back(), Write06H(reg::kCaptureDepth, 3));
}

TEST_F(ScopeModuleTest, ItsWidgetsLiveUnderTheGivenParentFromTheStart) {
  EXPECT_EQ(scope.parent(), &tab);
  for (QWidget* w :
       {scope.ChartPanel(), scope.LogicChart(), scope.RangePanel(), scope.ModePanel()}) {
    // Direct children of the tab are deleted along with it.
    EXPECT_EQ(w->parentWidget(), &tab) << w->objectName().toStdString();
  }
}

}  // namespace
}  // namespace velmax
