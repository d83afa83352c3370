// SPDX-License-Identifier: GPL-3.0-or-later
// The output panel's handlers: the generator block sent at once on start, stop and changes
// while on; the DC presets and edits posted; TVCC on selection; refusals leave everything as
// it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "core/register_map.h"
#include "outputs/outputs_module.h"
#include "shell/shell_fixture.h"
#include "support/fake_engine_commands.h"
#include "support/outputs_driver.h"

namespace velmax {
namespace {

using Kind = testing::RecordedCommand::Kind;
using Blocks = std::vector<std::vector<std::uint16_t>>;

// Expected payload of one generator write: ten words, with words 7 and 8 staying 0 in every case
// here. Negative levels go out as two's complement, so -5000 becomes 60536. The frequency takes
// two words, high half first: 100000 is sent as 1 and 34464.
std::vector<std::uint16_t> Block(int type, int low, int high, int frequency, int duty, int run) {
  const auto f = static_cast<std::uint32_t>(frequency);
  return {1,
          static_cast<std::uint16_t>(type),
          static_cast<std::uint16_t>(low),
          static_cast<std::uint16_t>(high),
          static_cast<std::uint16_t>(f >> 16),
          static_cast<std::uint16_t>(f),
          static_cast<std::uint16_t>(duty),
          0,
          0,
          static_cast<std::uint16_t>(run)};
}

// Runs the module against a recording engine and a bare host widget. SetUpGeneratorForVoltage runs
// before each test, so every expected block starts from sine, -5000 to 5000, 1000 Hz and duty 50.
class OutputsModuleTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    host_ = std::make_unique<QWidget>();
    outputs_ = std::make_unique<OutputsModule>(engine_, dialogs_, host_.get());
    outputs_->SetUpGeneratorForVoltage();
  }
  void TearDown() override {
    // The module was handed a raw pointer to the host, so it goes first, while the host and the
    // controls under it still exist.
    outputs_.reset();
    host_.reset();
    ShellTest::TearDown();
  }
  // Both halves of the match are needed: captions such as "1000" occur among the voltage and the
  // current presets alike, and only the object name prefix tells them apart. A miss is recorded as
  // a test failure and yields null.
  QPushButton* Preset(const char* prefix, const QString& caption) {
    for (QPushButton* b : outputs_->Panel()->findChildren<QPushButton*>()) {
      if (b->objectName().startsWith(prefix) && b->text() == caption) return b;
    }
    ADD_FAILURE() << prefix << " " << caption.toStdString();
    return nullptr;
  }
  // The immediate sends since the last call, each checked to be the whole generator block.
  std::vector<std::vector<std::uint16_t>> TakeBlocks() {
    std::vector<std::vector<std::uint16_t>> blocks;
    for (const auto& c : engine_.immediate) {
      // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function
      // that returns a value.
      EXPECT_EQ(c.kind, Kind::kImmediate10H);
      EXPECT_EQ(c.reg, reg::kGeneratorBlock);
      // The recorded value is the word count of the write, matching the ten words Block builds.
      EXPECT_EQ(c.value, 10);
      blocks.push_back(c.words);
    }
    // Clearing here is what lets each later call report just the sends since this one.
    engine_.immediate.clear();
    return blocks;
  }
  QString State() { return Outputs().StateLabel()->text(); }
  testing::OutputsDriver Outputs() const { return testing::OutputsDriver(host_.get()); }

  testing::FakeEngineCommands engine_;
  std::unique_ptr<QWidget> host_;
  std::unique_ptr<OutputsModule> outputs_;
};

TEST_F(OutputsModuleTest, StartSendsTheBlockAndChangesWhileOnSendItAgain) {
  EXPECT_EQ(State(), "输出关闭");
  // Off: changing a box sends nothing.
  Outputs().SetWave("2-方波");
  // Back to sine, since the block expected from Start below has type 1.
  Outputs().SetWave("1-正弦波");
  EXPECT_TRUE(TakeBlocks().empty());

  Outputs().Start();
  EXPECT_EQ(TakeBlocks(), (Blocks{Block(1, -5000, 5000, 1000, 50, 1)}));
  EXPECT_TRUE(outputs_->GeneratorOn());
  EXPECT_EQ(State(), "输出已打开");

  // On: every change of any of the six boxes sends the whole block with run 1.
  Outputs().SetWave("3-三角波");
  // An odd amplitude shows the rounding: 101 / 2 is cut to 50, giving -50 and 50. With the offset
  // of 1000 set next, the levels become 950 and 1050.
  Outputs().VppBox()->setEditText("101");
  Outputs().OffsetBox()->setCurrentText("1000");
  Outputs().FrequencyBox()->setCurrentText("100000");
  Outputs().DutyBox()->setCurrentText("20");
  Outputs().CountBox()->setCurrentText("5");
  // One block per box change, in order. The last two are equal because the count has no word of
  // its own in the block, yet changing it still triggers a send.
  EXPECT_EQ(TakeBlocks(),
            (Blocks{Block(3, -5000, 5000, 1000, 50, 1), Block(3, -50, 50, 1000, 50, 1),
                    Block(3, 950, 1050, 1000, 50, 1), Block(3, 950, 1050, 100000, 50, 1),
                    Block(3, 950, 1050, 100000, 20, 1), Block(3, 950, 1050, 100000, 20, 1)}));
  // A wave type typed that matches no item.
  Outputs().WaveBox()->setEditText("sine");
  // Text without a matching item is not refused; it goes out as type 255, and the stop below
  // carries the same type.
  EXPECT_EQ(TakeBlocks(), (Blocks{Block(255, 950, 1050, 100000, 20, 1)}));

  Outputs().Stop();
  // Stop sends the full current settings with only the run word turned to 0. The label then reads
  // "输出已关闭", which differs from the start-up text "输出关闭".
  EXPECT_EQ(TakeBlocks(), (Blocks{Block(255, 950, 1050, 100000, 20, 0)}));
  EXPECT_FALSE(outputs_->GeneratorOn());
  EXPECT_EQ(State(), "输出已关闭");
  Outputs().DutyBox()->setCurrentText("30");
  EXPECT_TRUE(TakeBlocks().empty());
  // The generator uses immediate sends alone; nothing goes through the posted writes that the DC
  // outputs and TVCC use.
  EXPECT_TRUE(engine_.posts.empty());
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_TRUE(dialogs_.exceptions.isEmpty());
}

// Stop does not depend on the on flag: a click sends a run 0 block even when nothing was started,
// and a second click sends another.
TEST_F(OutputsModuleTest, StopWhileStoppedStillSendsRunZero) {
  Outputs().Stop();
  EXPECT_EQ(TakeBlocks(), (Blocks{Block(1, -5000, 5000, 1000, 50, 0)}));
  EXPECT_EQ(State(), "输出已关闭");
  Outputs().Stop();
  EXPECT_EQ(TakeBlocks().size(), 1u);
}

TEST_F(OutputsModuleTest, RefusedValuesSendNothingAndKeepTheFlagAndLabel) {
  auto* vpp = Outputs().VppBox();
  auto* duty = Outputs().DutyBox();
  // Off, start refused: the level does not fit 16 bits.
  vpp->setEditText("70000");
  // With offset 0 the high level is 70000 / 2 = 35000, above the signed 16-bit limit of 32767.
  Outputs().Start();
  EXPECT_TRUE(TakeBlocks().empty());
  EXPECT_FALSE(outputs_->GeneratorOn());
  EXPECT_EQ(State(), "输出关闭");
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_EQ(dialogs_.messages[0],
            "高电平 = 直流偏移(mV) + 幅度Vpp(mV)/2：35000 超出范围 -32768 ～ 32767，未输出。");

  // Not an integer: the standard conversion error in the exception box.
  vpp->setEditText("4k");
  Outputs().Start();
  EXPECT_TRUE(TakeBlocks().empty());
  EXPECT_EQ(State(), "输出关闭");
  ASSERT_EQ(dialogs_.exceptions.size(), 1);
  EXPECT_TRUE(dialogs_.exceptions[0].contains("4k"));

  // On, then a bad change and a refused stop: the output is still on as far as we know.
  vpp->setEditText("4000");
  Outputs().Start();
  ASSERT_EQ(TakeBlocks().size(), 1u);
  // 40000 would fit an unsigned word but is refused all the same. This is the second message, not
  // the third, because "4k" went to the exception box.
  duty->setEditText("40000");
  EXPECT_TRUE(TakeBlocks().empty());
  EXPECT_EQ(dialogs_.messages.size(), 2);
  // Stop reads the boxes too, so the bad duty text blocks it as well and the generator stays
  // marked as on.
  Outputs().Stop();
  EXPECT_TRUE(TakeBlocks().empty());
  EXPECT_TRUE(outputs_->GeneratorOn());
  EXPECT_EQ(State(), "输出已打开");
  EXPECT_EQ(dialogs_.messages.size(), 3);
  // The generator is still on, so correcting the text sends a run 1 block by itself before Stop
  // adds the run 0 one.
  duty->setEditText("50");
  Outputs().Stop();
  EXPECT_EQ(TakeBlocks(),
            (Blocks{Block(1, -2000, 2000, 1000, 50, 1), Block(1, -2000, 2000, 1000, 50, 0)}));
  EXPECT_EQ(State(), "输出已关闭");
}

TEST_F(OutputsModuleTest, PresetsCopyTheirCaptionAndPostIt) {
  auto* volt = Outputs().VoltageEdit();
  auto* curr = Outputs().CurrentEdit();
  EXPECT_EQ(volt->text(), "0");
  EXPECT_EQ(curr->text(), "0");

  Preset("ButtonDacVolt", "-12000")->click();
  EXPECT_EQ(volt->text(), "-12000");
  ASSERT_TRUE(engine_.pending.has_value());
  // -12000 as an unsigned word is 65536 - 12000 = 53536, or 0xD120.
  EXPECT_EQ(*engine_.pending, testing::Write06H(0x0081, 0xD120));

  const int volts[] = {-12000, -11000, -10000, -9000, -8000, -7000, -6000, -5000,
                       -4000,  -3000,  -2000,  -1000, -500,  -200,  -100,  0,
                       100,    200,    500,    1000,  2000,  3000,  4000,  5000,
                       6000,   7000,   8000,   9000,  10000, 11000, 12000};
  int amps[31];
  // Steps of 100 up to index 10 (1000), then steps of 1000: index 11 gives 2000 and index 30 gives
  // 21000.
  for (int i = 0; i < 31; ++i) amps[i] = i <= 10 ? 100 * i : 1000 * (i - 9);
  // Drops the post from the single click above, so the whole list can be compared with the 62
  // expected writes.
  engine_.posts.clear();
  std::vector<testing::RecordedCommand> expected;
  for (int i = 0; i < 31; ++i) {
    auto* v = Outputs().VoltagePreset(i);
    auto* a = Outputs().CurrentPreset(i);
    ASSERT_TRUE(v && a);
    EXPECT_EQ(v->text(), QString::number(volts[i]));
    EXPECT_EQ(a->text(), QString::number(amps[i]));
    v->click();
    a->click();
    // Voltage and current clicks alternate, so the expected order also proves that each preset
    // writes to its own register, 0x0081 or 0x0083.
    expected.push_back(testing::Write06H(0x0081, static_cast<std::uint16_t>(volts[i])));
    expected.push_back(testing::Write06H(0x0083, static_cast<std::uint16_t>(amps[i])));
  }
  EXPECT_EQ(engine_.posts, expected);
  EXPECT_EQ(curr->text(), "21000");

  // The "输出" buttons post what was typed.
  volt->setText("-250");
  Outputs().VoltageOutButton()->click();
  curr->setText("1500");
  Outputs().CurrentOutButton()->click();
  EXPECT_EQ(engine_.posts.back(), testing::Write06H(0x0083, 1500));
  // The voltage write came just before the current one; -250 is 65536 - 250 = 65286, or 0xFF06.
  EXPECT_EQ(engine_.posts[engine_.posts.size() - 2], testing::Write06H(0x0081, 0xFF06));
  EXPECT_TRUE(engine_.immediate.empty());
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(OutputsModuleTest, DcTextThatDoesNotFitIsRefusedInsteadOfPosted) {
  QLineEdit* volt = Outputs().VoltageEdit();
  QLineEdit* curr = Outputs().CurrentEdit();
  QPushButton* volt_out = Outputs().VoltageOutButton();
  QPushButton* curr_out = Outputs().CurrentOutButton();
  // The two edits have different ranges: voltage is a signed word, current an unsigned one, so
  // 40000 fails as a voltage and -5 as a current. Empty text counts as no integer rather than as
  // 0.
  const struct {
    QLineEdit* edit;
    QPushButton* button;
    const char* text;
    const char* message;
  } cases[] = {
      {volt, volt_out, "12o0", "直流电压（mV）：“12o0”不是有效的整数，未输出。"},
      {volt, volt_out, "40000", "直流电压（mV）：40000 超出范围 -32768 ～ 32767，未输出。"},
      {curr, curr_out, "", "直流电流（uA）：“”不是有效的整数，未输出。"},
      {curr, curr_out, "-5", "直流电流（uA）：-5 超出范围 0 ～ 65535，未输出。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied for each case so that exactly one message can be expected; the posts are left to add
    // up, since none may appear at all.
    dialogs_.messages.clear();
    c.edit->setText(QString::fromUtf8(c.text));
    c.button->click();
    EXPECT_TRUE(engine_.posts.empty());
    EXPECT_EQ(dialogs_.messages, QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.text)) << "left as typed";
  }
}

TEST_F(OutputsModuleTest, TvccPostsTheChosenItemInMillivolts) {
  auto* tvcc = Outputs().TvccBox();
  EXPECT_FALSE(tvcc->isEditable());
  EXPECT_EQ(tvcc->count(), 14);
  EXPECT_EQ(tvcc->currentText(), "3.3");
  EXPECT_TRUE(engine_.posts.empty()) << "the start-up choice writes nothing";
  // Qt emits activated only on a user's choice, not when code sets the index, so the test emits it
  // by hand. Choosing the item already shown still posts it: 3.3 V as 3300.
  emit tvcc->activated(tvcc->currentIndex());
  testing::Choose(tvcc, "1.8");
  emit tvcc->activated(tvcc->currentIndex());
  EXPECT_EQ(engine_.posts,
            (std::vector{testing::Write06H(0x0085, 3300), testing::Write06H(0x0085, 1800)}));

  // Placed as a row of the mode panel, under its label.
  auto* mode_panel = new QWidget(host_.get());
  auto* rows = new QFormLayout(mode_panel);
  outputs_->PlaceTvcc(*rows);
  EXPECT_EQ(tvcc->parentWidget(), mode_panel);
  auto* label = qobject_cast<QLabel*>(rows->labelForField(tvcc));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "TVCC输出电压（V）：");
}

TEST_F(OutputsModuleTest, TabsCaptionsAndAccessibleNames) {
  auto* tabs = qobject_cast<QTabWidget*>(outputs_->Panel());
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "方波/正弦/三角");
  EXPECT_EQ(tabs->tabText(1), "直流电压（mV）");
  EXPECT_EQ(tabs->tabText(2), "直流电流（uA）");
  EXPECT_EQ(Outputs().StartButton()->text(), "开始输出");
  EXPECT_EQ(Outputs().StopButton()->text(), "停止输出");
  EXPECT_EQ(Outputs().VoltageOutButton()->text(), "输出");
  EXPECT_EQ(Outputs().CurrentOutButton()->text(), "输出");

  // The spoken names are checked separately from the captions because a preset shows a bare
  // number, which alone does not tell millivolts from microamperes.
  const struct {
    QWidget* widget;
    const char* accessible;
  } names[] = {
      {Outputs().WaveBox(), "波形类型"},
      {Outputs().VppBox(), "幅度Vpp(mV)"},
      {Outputs().OffsetBox(), "直流偏移(mV)"},
      {Outputs().FrequencyBox(), "频率(Hz)"},
      {Outputs().DutyBox(), "占空比"},
      {Outputs().CountBox(), "波形个数"},
      {Outputs().VoltageEdit(), "直流电压（mV）"},
      {Outputs().CurrentEdit(), "直流电流（uA）"},
      {Outputs().TvccBox(), "TVCC输出电压（V）"},
      {Outputs().StartButton(), "开始输出"},
      {Outputs().VoltagePreset(0), "-12000 mV"},  // the caption with its unit
      {Outputs().CurrentPreset(30), "21000 uA"},
  };
  for (const auto& n : names) {
    EXPECT_EQ(n.widget->accessibleName(), QString::fromUtf8(n.accessible))
        << n.widget->objectName().toStdString();
  }
  for (QWidget* w : host_->findChildren<QWidget*>()) {
    // Sweeps every control so that a newly added one without a name fails. The line edit inside an
    // editable combo box is exempt, as the box itself carries the name.
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
        (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parent()))) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace velmax
