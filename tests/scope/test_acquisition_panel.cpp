// SPDX-License-Identifier: GPL-3.0-or-later
// The acquisition and mode panels: their controls, the block that "启动采集" sends at once,
// the stop, the posted writes of single choices, and the measuring-mode and current-range
// rules with their axes.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "core/register_map.h"
#include "scope_fixture.h"
#include "widgets/radio_group.h"

namespace velmax {
namespace {

using testing::RecordedCommand;
using testing::Write06H;
using Kind = RecordedCommand::Kind;
using Words = std::vector<std::uint16_t>;

class AcquisitionPanelTest : public testing::ScopeFixture {
 protected:
  // The words of every acquisition block sent at once, in order.
  std::vector<Words> Blocks() const {
    std::vector<Words> blocks;
    for (const RecordedCommand& c : engine.immediate) {
      EXPECT_EQ(c.kind, Kind::kImmediate10H);
      EXPECT_EQ(c.reg, reg::kAcquisitionBlock);
      EXPECT_EQ(c.value, 16);
      blocks.push_back(c.words);
    }
    return blocks;
  }
  QCheckBox* AutoRead() { return Scope().AutoReadBox(); }
  ChartView& Chart() { return scope.Chart1(); }
  void ExpectAxis(ChartAxis axis, double minimum, double maximum) {
    EXPECT_NEAR(Chart().AxisMinimum(axis), minimum, 1e-9);
    EXPECT_NEAR(Chart().AxisMaximum(axis), maximum, 1e-9);
  }
};

TEST_F(AcquisitionPanelTest, ControlsWithTheirItemsAndStartValues) {
  const struct {
    const char* name;
    QStringList items;
    int start;
  } combos[] = {
      {"ComboBoxFreq",
       {"100", "200", "500", "1K", "2K", "5K", "10K", "20K", "50K", "100K", "200K", "500K", "1M",
        "2M", "5M", "10M", "20M"},
       12},
      {"ComboBoxSampleSize", {"1K", "2K", "4K", "8K", "16K"}, 0},
      {"ComboBoxTrigChan", {"CH1", "CH2"}, 0},
      {"ComboBoxTrigMode", {"自动触发", "普通触发", "单次触发"}, 0},
      {"ComboBoxTrigEdge", {"下降沿", "上升沿"}, 0},
      {"ComboBoxDSO_Mode", {"示波器", "高侧电流", "低速多通道"}, 0},
      {"ComboBoxCurrGain", {"120mA", "1.2A"}, 0},
  };
  for (const auto& c : combos) {
    auto* box = Find<QComboBox>(c.name);
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    EXPECT_EQ(items, c.items) << c.name;
    EXPECT_EQ(box->currentIndex(), c.start) << c.name;
    EXPECT_FALSE(box->isEditable()) << c.name;
  }
  const QStringList labels = {"采样频率(Hz）：", "采样深度：", "触发通道：",
                              "触发模式：",      "触发边沿：", "触发电压：",
                              "触发位置：",      "测量模式：", "电流量程："};
  QStringList shown;
  for (QLabel* l : tab.findChildren<QLabel*>()) shown << l->text();
  for (const QString& l : labels) EXPECT_TRUE(shown.contains(l)) << l.toStdString();
  EXPECT_EQ(Scope().DepthBox()->accessibleName(), "采样深度");

  auto* level = Scope().TriggerLevelBar();
  EXPECT_EQ(level->minimum(), 0);
  EXPECT_EQ(level->maximum(), 65535);
  EXPECT_EQ(level->value(), 32767);
  EXPECT_EQ(Scope().TriggerLevelLabel()->text(), "32767");
  auto* pos = Scope().TriggerPositionBar();
  EXPECT_EQ(pos->maximum(), 100);
  EXPECT_EQ(pos->value(), 50);
  EXPECT_EQ(Scope().TriggerPositionLabel()->text(), "50");

  const struct {
    const char* name;
    const char* caption;
  } buttons[] = {{"Button22", "AC"},
                 {"Button23", "DC"},
                 {"Button29", "AC"},
                 {"Button24", "DC"},
                 {"ButtonStartDSO", "启动采集"},
                 {"ButtonStopDSO", "停止采集"}};
  for (const auto& b : buttons) EXPECT_EQ(Find<QPushButton>(b.name)->text(), b.caption);
  auto* ch1 = Scope().ChannelBox(1);
  EXPECT_TRUE(ch1->isChecked());
  EXPECT_FALSE(ch1->isEnabled());
  EXPECT_TRUE(Scope().ChannelBox(2)->isChecked());
  EXPECT_EQ(AutoRead()->text(), "自动刷新波形");
  EXPECT_FALSE(AutoRead()->isChecked());
  // The TVCC choice of the outputs joins the mode panel's rows.
  EXPECT_EQ(scope.ModePanelLayout()->rowCount(), 2);
  EXPECT_EQ(scope.ModePanelLayout()->parentWidget(), scope.ModePanel());
}

TEST_F(AcquisitionPanelTest, StartSendsTheBlockAtOnceAndTicksTheRefresh) {
  Scope().StartAcquisition();
  EXPECT_EQ(Blocks(), (std::vector<Words>{{0, 1, 1, 0, 0, 0, 0, 12, 0, 32767, 50, 0, 0, 0, 3, 1}}));
  EXPECT_TRUE(engine.posts.empty());
  EXPECT_TRUE(AutoRead()->isChecked());

  Scope().ChannelBox(2)->click();  // unticked: only CH1 enabled
  Scope().StartAcquisition();
  EXPECT_EQ(Blocks().back()[14], 1);

  Scope().Stop();
  ASSERT_EQ(engine.immediate.size(), 3u);
  EXPECT_EQ(engine.immediate.back(),
            (RecordedCommand{Kind::kImmediate06H, reg::kAcquisitionRun, 0, {}, {}}));
  EXPECT_FALSE(AutoRead()->isChecked());
}

TEST_F(AcquisitionPanelTest, TriggerChangesResendTheWholeBlock) {
  auto* level = Scope().TriggerLevelBar();
  for (int v : {40000, 40001, 40002}) level->setValue(v);
  std::vector<Words> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(blocks[i][9], 40000 + i);
  EXPECT_EQ(Scope().TriggerLevelLabel()->text(), "40002");
  EXPECT_TRUE(AutoRead()->isChecked());

  // "AC" lasts only until the next block, which sets both channels back to DC; the buttons
  // show which coupling holds all the while.
  auto coupling_shown = [&] {
    return QString("%1%2%3%4")
        .arg(Scope().AcButton(1)->isChecked())
        .arg(Scope().DcButton(1)->isChecked())
        .arg(Scope().AcButton(2)->isChecked())
        .arg(Scope().DcButton(2)->isChecked());
  };
  EXPECT_EQ(coupling_shown(), "0101");
  Scope().AcButton(1)->click();
  EXPECT_EQ(*engine.pending, Write06H(reg::kCh1Coupling, 0));
  EXPECT_EQ(coupling_shown(), "1001");
  EXPECT_EQ(scope.Acquisition().Coupling(1), 0);
  Scope().AcButton(1)->click();  // a second click keeps AC down
  EXPECT_EQ(coupling_shown(), "1001");
  Scope().TriggerPositionBar()->setValue(70);
  EXPECT_EQ(coupling_shown(), "0101");
  EXPECT_EQ(Scope().TriggerPositionLabel()->text(), "70");
  blocks = Blocks();
  EXPECT_EQ(blocks.back()[1], 1);
  EXPECT_EQ(blocks.back()[10], 70);

  Scope().SetTriggerChannel("CH2");
  Scope().SetTriggerMode("单次触发");
  Scope().SetTriggerEdge("上升沿");
  blocks = Blocks();
  ASSERT_EQ(blocks.size(), 7u);
  EXPECT_EQ((Words{blocks[6][11], blocks[6][12], blocks[6][13]}), (Words{2, 1, 1}));
  // Whatever the trigger mode, a start leaves the read-outs unlimited: they go on while
  // auto refresh is ticked.
  EXPECT_TRUE(engine.capture_limits.empty());
}

TEST_F(AcquisitionPanelTest, SingleChoicesPostOnlyTheirRegister) {
  Scope().SetRate("20M");
  Scope().SetDepth("16K");
  Scope().DcButton(1)->click();
  Scope().AcButton(2)->click();
  Scope().DcButton(2)->click();
  const std::vector<RecordedCommand> expected = {
      Write06H(reg::kSampleRate, 16), Write06H(reg::kCaptureDepth, 4),
      Write06H(reg::kCh1Coupling, 1), Write06H(reg::kCh2Coupling, 0),
      Write06H(reg::kCh2Coupling, 1)};
  EXPECT_EQ(engine.posts, expected);
  EXPECT_TRUE(engine.immediate.empty());
  EXPECT_EQ(scope.SampleCount(), 16384u);
  EXPECT_EQ(scope.SampleRateIndex(), 16);
}

// Beside the raw trigger position stands the level in volts of the trigger channel's range;
// it follows the bar, the trigger channel and that channel's range.
TEST_F(AcquisitionPanelTest, TriggerLevelInVoltsOfTheTriggerChannelsRange) {
  QLabel* volts = Scope().TriggerVoltsLabel();
  EXPECT_EQ(volts->text(), "0.000V");  // 32767: mid scale, not "-0.000V"
  auto* level = Scope().TriggerLevelBar();
  level->setValue(65535);
  EXPECT_EQ(volts->text(), "14.000V");  // CH1 at ±13.8V spans ±14 V
  level->setValue(0);
  EXPECT_EQ(volts->text(), "-14.000V");
  level->setValue(49151);  // three quarters
  EXPECT_EQ(volts->text(), "7.000V");
  Scope().RangeGroup(2)->SetItemIndex(7);  // ±100mV
  EXPECT_EQ(volts->text(), "7.000V");      // CH2 is not the trigger
  Scope().SetTriggerChannel("CH2");
  EXPECT_EQ(volts->text(), "0.050V");
  EXPECT_TRUE(volts->accessibleName().contains("0.050V"));
}

TEST_F(AcquisitionPanelTest, HighSideCurrentModeAxesAndBack) {
  auto* mode = Scope().ModeBox();
  auto* current = Scope().CurrentRangeBox();
  auto* ch1_group = Scope().RangeGroup(1);
  auto* ch2_group = Scope().RangeGroup(2);

  // In the oscilloscope mode the current range posts its word and leaves the axes alone.
  testing::Choose(current, "1.2A");
  EXPECT_EQ(engine.posts, (std::vector<RecordedCommand>{Write06H(reg::kCurrentRange, 1)}));
  ExpectAxis(ChartAxis::Left, -14, 14);
  testing::Choose(current, "120mA");

  testing::Choose(mode, "高侧电流");
  EXPECT_FALSE(ch1_group->isEnabled());
  EXPECT_FALSE(ch2_group->isEnabled());
  EXPECT_EQ(Chart().AxisTitle(ChartAxis::Left), "(mA)");
  ExpectAxis(ChartAxis::Left, -10, 150);
  ExpectAxis(ChartAxis::Right, -2, 36);
  ASSERT_EQ(Blocks().size(), 1u);
  EXPECT_EQ(Blocks()[0][0], 1);
  EXPECT_TRUE(AutoRead()->isChecked());

  testing::Choose(current, "1.2A");
  EXPECT_EQ(*engine.pending, Write06H(reg::kCurrentRange, 1));
  ExpectAxis(ChartAxis::Left, -10, 1500);
  EXPECT_EQ(Blocks().size(), 1u);  // the current range sends no block

  // Back to the oscilloscope: both axes follow their range and offset again.
  ch2_group->SetItemIndex(2);  // the group keeps its choice while disabled
  Scope().OffsetBar(1)->setValue(75);
  engine.posts.clear();
  testing::Choose(mode, "示波器");
  EXPECT_TRUE(ch1_group->isEnabled());
  EXPECT_TRUE(ch2_group->isEnabled());
  EXPECT_EQ(Chart().AxisTitle(ChartAxis::Left), "(V)");
  ExpectAxis(ChartAxis::Left, -7, 21);
  // The CH2 range and the block follow 10 ms later, without holding the UI thread.
  ASSERT_TRUE(PumpUntil([&] { return Blocks().size() == 2; }));
  ExpectAxis(ChartAxis::Right, -3.2, 3.2);
  EXPECT_EQ(engine.posts, (std::vector<RecordedCommand>{Write06H(reg::kCh1Range, 0),
                                                        Write06H(reg::kCh2Range, 2)}));
  EXPECT_EQ((Words{Blocks()[1][0], Blocks()[1][3], Blocks()[1][4]}), (Words{0, 0, 2}));
}

}  // namespace
}  // namespace velmax
