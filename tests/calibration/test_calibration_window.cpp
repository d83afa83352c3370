// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration window against a recording engine: what each button posts or sends, the
// log lines, the refusals that keep wrong points out of the instrument, filling the boxes,
// the read-first copy and the confirmation before the reset.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <memory>
#include <vector>

#include "calibration/calibration_window.h"
#include "core/register_map.h"
#include "link/calib_decode.h"
#include "link/modbus_frames.h"
#include "link/request_builder.h"
#include "shell/shell_fixture.h"
#include "support/calibration_driver.h"
#include "support/engine_fakes.h"
#include "support/fake_engine_commands.h"

namespace velmax {
namespace {

using testing::FakeEngineCommands;
using testing::RecordedCommand;
using Kind = RecordedCommand::Kind;
using In = testing::CalibInput;
using Out = testing::CalibOutput;

// Clicks the buttons of a real TFormCalib through CalibrationDriver and compares the commands that
// reach a recording engine with expected ones. The fake engine lists the posts, holds the latest
// one in a pending slot until TakePending, and records immediate sends apart from them. Raw
// readings and stored points are put straight into state_, which the window reads, so no link is
// needed. An expected float point is built here as four register words, x before y and the high
// word of each first.
std::vector<std::uint16_t> Words(float x, float y) {
  const std::uint32_t xb = FloatBits(x), yb = FloatBits(y);
  return {static_cast<std::uint16_t>(xb >> 16), static_cast<std::uint16_t>(xb),
          static_cast<std::uint16_t>(yb >> 16), static_cast<std::uint16_t>(yb)};
}

RecordedCommand Write10H(std::uint16_t reg, std::vector<std::uint16_t> words) {
  // The size is read before the vector is moved into the command; afterwards it could no longer be
  // relied on.
  const auto count = static_cast<std::uint16_t>(words.size());
  return {Kind::kWrite10H, reg, count, std::move(words), {}};
}

// Gives each test a fresh window with its own engine and state. The window uses engine_ and state_
// for as long as it lives, so it has to go before they do; host_ is declared after both, which
// keeps that order even without TearDown.
class CalibrationWindow : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    host_ = std::make_unique<QWidget>();
    // The host widget is the parent and deletes the window, so calib_ is a plain pointer that must
    // not be deleted and is invalid once host_ is reset.
    calib_ = new TFormCalib(engine_, dialogs_, state_, host_.get());
  }
  void TearDown() override {
    host_.reset();
    ShellTest::TearDown();
  }
  testing::CalibrationDriver Calib() const { return testing::CalibrationDriver(calib_); }
  static void Type(QLineEdit* box, const char* text) { box->setText(QString::fromUtf8(text)); }
  // Splitting an empty text would give a list with one empty string, so an empty log is turned
  // into an empty list first. Tests can then tell no lines from one blank line.
  QStringList LogLines() const {
    const QString text = calib_->Log()->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
  }

  FakeEngineCommands engine_;
  DeviceStatus state_;
  std::unique_ptr<QWidget> host_;
  TFormCalib* calib_ = nullptr;
};

TEST_F(CalibrationWindow, TabsBoxesAndButtonsAreThoseOfTheLayoutAndEachBoxHasItsOwnName) {
  auto* tabs = Calib().Tabs();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "输入模拟量");
  EXPECT_EQ(tabs->tabText(1), "输出模拟量");
  EXPECT_EQ(tabs->tabText(2), "清空校准参数");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(tabs->widget(0)->objectName(), "TabSheetDC");
  EXPECT_EQ(tabs->widget(1)->objectName(), "TabSheet1");

  // A sample of boxes from each group with their start texts, which later tests use as input. The
  // accessible name joins the caption of the row with that of the point, since a caption like the
  // one for point 1 occurs in several rows.
  const struct {
    QLineEdit* box;
    const char* text;
    const char* accessible;
  } boxes[] = {
      {Calib().ReferenceBox(In::kCh1Volt, 1), "0", "CH1电压(V) 校准点1"},
      {Calib().ReferenceBox(In::kCh1Volt, 2), "10.0", "CH1电压(V) 校准点2"},
      {Calib().ReferenceBox(In::kCh2Volt, 2), "10.0", "CH2电压(V) 校准点2"},
      {Calib().ReferenceBox(In::kLoadVolt, 1), "0", "负载电压(V) 校准点1"},
      {Calib().ReferenceBox(In::kLoadCurr1, 4), "10.0", "负载电流1(120mA档) 第4点"},
      {Calib().ReferenceBox(In::kLoadCurr2, 3), "0", "负载电流2(1200mA档) 第3点"},
      {Calib().ReferenceBox(In::kTvccCurr, 2), "10.0", "TVCC电流(mA) 第2点"},
      {Calib().ReferenceBox(In::kTvccVolt, 2), "10.0", "TVCC电压(V) 校准点2"},
      {Calib().ReferenceBox(In::kNtcRes, 2), "0.02", "NTC标定电阻(KΩ) 校准点2"},
      {Calib().ReferenceBox(In::kNtcRes, 4), "100.0", "NTC标定电阻(KΩ) 校准点4"},
      {Calib().SettingBox(Out::kTvcc, 1), "127", "校准TVCC设置（0-127）电压 第1点 设置值"},
      {Calib().MeasuredBox(Out::kTvcc, 2), "4.44", "校准TVCC设置（0-127）电压 第2点 实测电压(V)"},
      {Calib().SettingBox(Out::kDacVolt, 3), "2500", "校准DAC(0-4095)输出电压 第3点 设置值"},
      {Calib().MeasuredBox(Out::kDacVolt, 1), "0", "校准DAC(0-4095)输出电压 第1点 实测电压（mV)"},
      {Calib().SettingBox(Out::kDacCurr, 2), "800", "校准DAC（0-4095）输出电流 第2点 设置值"},
      {Calib().MeasuredBox(Out::kDacCurr, 4), "0", "校准DAC（0-4095）输出电流 第4点 实测电流 (uA)"},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.box->objectName().toStdString());
    auto* box = b.box;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromUtf8(b.text));
    EXPECT_EQ(box->accessibleName(), QString::fromUtf8(b.accessible));
  }
  QSet<QString> names;
  const auto all = calib_->findChildren<QLineEdit*>();
  // 24 reference boxes for the input points, and 20 for the outputs: a setting and a measured box
  // for each of 2 TVCC, 4 DAC voltage and 4 DAC current points.
  EXPECT_EQ(all.size(), 44);
  for (QLineEdit* box : all) {
    EXPECT_FALSE(box->accessibleName().isEmpty()) << box->objectName().toStdString();
    names.insert(box->accessibleName());
  }
  // A set drops duplicates, so its size equals the number of boxes only when every name differs.
  EXPECT_EQ(names.size(), all.size()) << "two boxes share an accessible name";

  // Buttons that share a caption are named with their row.
  const struct {
    QPushButton* button;
    const char* caption;
    const char* accessible;
  } buttons[] = {
      {Calib().ClearLogButton(), "清屏", "清屏"},
      {Calib().ReadButton(), "读校准参数", "读校准参数"},
      {Calib().FillButton(), "填充到编辑框", "填充到编辑框"},
      {Calib().OpenButton(), "打开校准", "打开校准"},
      {Calib().CloseButton(), "关闭校准", "关闭校准"},
      {Calib().InitialiseButton(), "初始化校准参数", "初始化校准参数"},
      {Calib().CopyToRangesButton(), "复制到其他量程", "CH1电压(V) CH2电压(V) 复制到其他量程"},
      {Calib().WritePointButton(In::kCh1Volt, 1), "校准点1", "CH1电压(V) 校准点1"},
      {Calib().WritePointButton(In::kLoadCurr1, 4), "第4点", "负载电流1(120mA档) 第4点"},
      {Calib().WritePointButton(In::kNtcRes, 4), "校准点4", "NTC标定电阻(KΩ) 校准点4"},
      {Calib().SetCodeButton(Out::kTvcc, 1), "设置TVCC",
       "校准TVCC设置（0-127）电压 第1点 设置TVCC"},
      {Calib().SetCodeButton(Out::kDacCurr, 4), "设置DAC",
       "校准DAC（0-4095）输出电流 第4点 设置DAC"},
      {Calib().WriteBlockButton(Out::kTvcc), "写入", "校准TVCC设置（0-127）电压 写入"},
      {Calib().WriteBlockButton(Out::kDacVolt), "写入", "校准DAC(0-4095)输出电压 写入"},
      {Calib().WriteBlockButton(Out::kDacCurr), "写入", "校准DAC（0-4095）输出电流 写入"},
  };
  for (const auto& b : buttons) {
    auto* button = b.button;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << button->objectName().toStdString();
    {
      EXPECT_EQ(button->accessibleName(), QString::fromUtf8(b.accessible))
          << button->objectName().toStdString();
    }
  }
  QSet<QString> button_names;
  for (QPushButton* button : calib_->findChildren<QPushButton*>()) {
    button_names.insert(button->accessibleName());
  }
  EXPECT_EQ(button_names.size(), calib_->findChildren<QPushButton*>().size())
      << "two buttons share an accessible name";
  // The terms are the five general buttons (clear, read, fill, open, close), the reset, the copy,
  // 24 input points, 10 setting codes and 3 block writes.
  EXPECT_EQ(calib_->findChildren<QPushButton*>().size(), 5 + 1 + 1 + 24 + 10 + 3);

  auto* warning = Calib().InitWarning();
  EXPECT_EQ(warning->text(), "初始化话后需要重新进行模拟量校准，否则误差很大");
  EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // Building the window must not send anything to the instrument.
  EXPECT_TRUE(engine_.posts.empty());
  EXPECT_TRUE(engine_.immediate.empty());
}

// The box keeps its start text 0, so y is 0.000 and x is the raw reading at the moment of the
// click. The last check spells the words out as literals, because the one before it builds its
// expectation with Words and would not notice a wrong word order there.
TEST_F(CalibrationWindow, InputPointTakesTheRawReadingAndTheReferenceAsAFloatPoint) {
  state_.RawReadings[0] = 123.4f;
  Calib().WritePointButton(In::kCh1Volt, 1)->click();
  EXPECT_EQ(LogLines(), QStringList{"CH1电压校准点1: x1=123.400, y1=0.000"});
  ASSERT_EQ(engine_.posts.size(), 1u);
  EXPECT_EQ(engine_.posts[0], Write10H(0xC000, Words(123.4f, 0.0f)));
  // The single 123.4 is 42 F6 CC CD, high word first.
  EXPECT_EQ(engine_.posts[0].words, (std::vector<std::uint16_t>{0x42F6, 0xCCCD, 0x0000, 0x0000}));
}

// Every point button: its raw reading, its box and its register.
TEST_F(CalibrationWindow, EachInputButtonWritesItsQuantityToItsRegister) {
  // Each raw reading gets its own value, so a button that takes the wrong quantity shows up in x:
  // 1003 can only come from index 3.
  for (std::size_t i = 0; i < state_.RawReadings.size(); ++i) {
    state_.RawReadings[i] = 1000.0f + static_cast<float>(i);
  }
  // A point takes four registers, two for each single, so neighbouring points of a group lie 4
  // apart: point 3 of load current 1 is at 0xC088 + 8 = 0xC090. Both load current groups take raw
  // reading 3 and differ only in their registers.
  const struct {
    QPushButton* button;
    QLineEdit* box;
    int raw;
    std::uint16_t reg;
    const char* line;
  } cases[] = {
      {Calib().WritePointButton(In::kCh1Volt, 2), Calib().ReferenceBox(In::kCh1Volt, 2), 0, 0xC004,
       "CH1电压校准点2: x2=1000.000, y2=2.500"},
      {Calib().WritePointButton(In::kCh2Volt, 1), Calib().ReferenceBox(In::kCh2Volt, 1), 1, 0xC040,
       "CH2电压校准点1: x1=1001.000, y1=2.500"},
      {Calib().WritePointButton(In::kCh2Volt, 2), Calib().ReferenceBox(In::kCh2Volt, 2), 1, 0xC044,
       "CH2电压校准点2: x2=1001.000, y2=2.500"},
      {Calib().WritePointButton(In::kLoadVolt, 1), Calib().ReferenceBox(In::kLoadVolt, 1), 2,
       0xC080, "负载电压校准点1: x1=1002.000, y1=2.500"},
      {Calib().WritePointButton(In::kLoadVolt, 2), Calib().ReferenceBox(In::kLoadVolt, 2), 2,
       0xC084, "负载电压校准点2: x2=1002.000, y2=2.500"},
      {Calib().WritePointButton(In::kLoadCurr1, 1), Calib().ReferenceBox(In::kLoadCurr1, 1), 3,
       0xC088, "负载电流1校准点1: x1=1003.000, y1=2.500"},
      {Calib().WritePointButton(In::kLoadCurr1, 2), Calib().ReferenceBox(In::kLoadCurr1, 2), 3,
       0xC08C, "负载电流1校准点2: x2=1003.000, y2=2.500"},
      {Calib().WritePointButton(In::kLoadCurr1, 3), Calib().ReferenceBox(In::kLoadCurr1, 3), 3,
       0xC090, "负载电流1校准点3: x3=1003.000, y3=2.500"},
      {Calib().WritePointButton(In::kLoadCurr1, 4), Calib().ReferenceBox(In::kLoadCurr1, 4), 3,
       0xC094, "负载电流1校准点4: x4=1003.000, y4=2.500"},
      {Calib().WritePointButton(In::kLoadCurr2, 1), Calib().ReferenceBox(In::kLoadCurr2, 1), 3,
       0xC098, "负载电流2校准点1: x1=1003.000, y1=2.500"},
      {Calib().WritePointButton(In::kLoadCurr2, 2), Calib().ReferenceBox(In::kLoadCurr2, 2), 3,
       0xC09C, "负载电流2校准点2: x2=1003.000, y2=2.500"},
      {Calib().WritePointButton(In::kLoadCurr2, 3), Calib().ReferenceBox(In::kLoadCurr2, 3), 3,
       0xC0A0, "负载电流2校准点3: x3=1003.000, y3=2.500"},
      {Calib().WritePointButton(In::kLoadCurr2, 4), Calib().ReferenceBox(In::kLoadCurr2, 4), 3,
       0xC0A4, "负载电流2校准点4: x4=1003.000, y4=2.500"},
      {Calib().WritePointButton(In::kTvccVolt, 1), Calib().ReferenceBox(In::kTvccVolt, 1), 4,
       0xC0A8, "TVCC电压校准点1: x1=1004.000, y1=2.500"},
      {Calib().WritePointButton(In::kTvccVolt, 2), Calib().ReferenceBox(In::kTvccVolt, 2), 4,
       0xC0AC, "TVCC电压校准点2: x2=1004.000, y2=2.500"},
      {Calib().WritePointButton(In::kTvccCurr, 1), Calib().ReferenceBox(In::kTvccCurr, 1), 5,
       0xC0B0, "TVCC电流校准点1: x1=1005.000, y1=2.500"},
      {Calib().WritePointButton(In::kTvccCurr, 2), Calib().ReferenceBox(In::kTvccCurr, 2), 5,
       0xC0B4, "TVCC电流校准点2: x2=1005.000, y2=2.500"},
      {Calib().WritePointButton(In::kTvccCurr, 3), Calib().ReferenceBox(In::kTvccCurr, 3), 5,
       0xC0B8, "TVCC电流校准点3: x3=1005.000, y3=2.500"},
      {Calib().WritePointButton(In::kTvccCurr, 4), Calib().ReferenceBox(In::kTvccCurr, 4), 5,
       0xC0BC, "TVCC电流校准点4: x4=1005.000, y4=2.500"},
      {Calib().WritePointButton(In::kNtcRes, 1), Calib().ReferenceBox(In::kNtcRes, 1), 6, 0xC0D8,
       "NTC电阻准点1: x1=1006.000, y1=2.500"},
      {Calib().WritePointButton(In::kNtcRes, 2), Calib().ReferenceBox(In::kNtcRes, 2), 6, 0xC0DC,
       "NTC电阻准点2: x2=1006.000, y2=2.500"},
      {Calib().WritePointButton(In::kNtcRes, 3), Calib().ReferenceBox(In::kNtcRes, 3), 6, 0xC0E0,
       "NTC电阻准点3: x3=1006.000, y3=2.500"},
      {Calib().WritePointButton(In::kNtcRes, 4), Calib().ReferenceBox(In::kNtcRes, 4), 6, 0xC0E4,
       "NTC电阻准点4: x4=1006.000, y4=2.500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button->objectName().toStdString());
    // Clearing the log and the posts lets each case prove that its click gives exactly one line
    // and one command.
    calib_->Log()->clear();
    engine_.posts.clear();
    // The spaces around the number are deliberate: they must not make the entry invalid.
    Type(c.box, " 2.5 ");
    c.button->click();
    EXPECT_EQ(LogLines(), QStringList{QString::fromUtf8(c.line)});
    ASSERT_EQ(engine_.posts.size(), 1u);
    EXPECT_EQ(engine_.posts[0], Write10H(c.reg, Words(1000.0f + c.raw, 2.5f)));
  }
}

TEST_F(CalibrationWindow, ReferenceThatIsNotANumberIsRefusedWithALineNamingTheBox) {
  // A comma is not taken as a decimal point. The texts inf and nan matter because many number
  // parsers accept them, and such a value must not end up in a calibration point. The refusal
  // quotes the text as typed, also when it is empty.
  for (const char* text : {"abc", "", "1,5", "inf", "nan"}) {
    SCOPED_TRACE(text);
    calib_->Log()->clear();
    Type(Calib().ReferenceBox(In::kCh2Volt, 2), text);
    Calib().WritePointButton(In::kCh2Volt, 2)->click();
    EXPECT_EQ(LogLines(), QStringList{QString("CH2电压(V) 校准点2: “%1”不是有效的数值，未写入")
                                          .arg(QString::fromUtf8(text))});
  }
  EXPECT_TRUE(engine_.posts.empty());
}

TEST_F(CalibrationWindow, SettingCodesGoToTheirRegistersTheFirstTvccAtOnce) {
  // This one button sends at once and leaves the pending slot alone; the second TVCC button writes
  // the same register 0x0084 but goes through a post like the DAC buttons.
  Calib().SetCodeButton(Out::kTvcc, 1)->click();  // 127
  ASSERT_EQ(engine_.immediate.size(), 1u);
  EXPECT_EQ(engine_.immediate[0], (RecordedCommand{Kind::kImmediate06H, 0x0084, 127, {}, {}}));
  EXPECT_TRUE(engine_.posts.empty());

  // The limit is the 16-bit register and not the 0-4095 of the caption, so 65535 is accepted and
  // sent as 0xFFFF.
  const struct {
    QPushButton* button;
    QLineEdit* box;
    const char* text;
    std::uint16_t reg;
    std::uint16_t value;
  } cases[] = {
      {Calib().SetCodeButton(Out::kTvcc, 2), Calib().SettingBox(Out::kTvcc, 2), "36", 0x0084, 36},
      {Calib().SetCodeButton(Out::kDacVolt, 1), Calib().SettingBox(Out::kDacVolt, 1), "4095",
       0x0080, 0x0FFF},
      {Calib().SetCodeButton(Out::kDacVolt, 2), Calib().SettingBox(Out::kDacVolt, 2), "1500",
       0x0080, 1500},
      {Calib().SetCodeButton(Out::kDacVolt, 3), Calib().SettingBox(Out::kDacVolt, 3), "65535",
       0x0080, 0xFFFF},
      {Calib().SetCodeButton(Out::kDacVolt, 4), Calib().SettingBox(Out::kDacVolt, 4), "3500",
       0x0080, 3500},
      {Calib().SetCodeButton(Out::kDacCurr, 1), Calib().SettingBox(Out::kDacCurr, 1), "300", 0x0082,
       300},
      {Calib().SetCodeButton(Out::kDacCurr, 2), Calib().SettingBox(Out::kDacCurr, 2), "800", 0x0082,
       800},
      {Calib().SetCodeButton(Out::kDacCurr, 3), Calib().SettingBox(Out::kDacCurr, 3), "2500",
       0x0082, 2500},
      {Calib().SetCodeButton(Out::kDacCurr, 4), Calib().SettingBox(Out::kDacCurr, 4), " 0 ", 0x0082,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button->objectName().toStdString());
    Type(c.box, c.text);
    c.button->click();
    ASSERT_TRUE(engine_.pending.has_value());
    EXPECT_EQ(*engine_.pending, testing::Write06H(c.reg, c.value));
  }
  // The pending slot is not emptied during the loop, so each post replaces the one before it
  // there, while the list of posts still counts them all. The immediate count stays at the one
  // from the first button.
  EXPECT_EQ(engine_.posts.size(), std::size(cases));
  EXPECT_EQ(engine_.immediate.size(), 1u);
  EXPECT_TRUE(LogLines().isEmpty());  // codes write no log line

  // Two presses before the engine takes the first: the slot holds the second code only.
  engine_.TakePending();
  Type(Calib().SettingBox(Out::kDacVolt, 1), "100");
  Calib().SetCodeButton(Out::kDacVolt, 1)->click();
  Type(Calib().SettingBox(Out::kDacVolt, 2), "200");
  Calib().SetCodeButton(Out::kDacVolt, 2)->click();
  EXPECT_EQ(*engine_.pending, testing::Write06H(0x0080, 200));
}

TEST_F(CalibrationWindow, CodesThatDoNotFitOrAreNotIntegersSendNothing) {
  // A whole number outside 0 to 65535 is refused with a log line naming the box, and no exception
  // is reported. Both ends are tried: 70000 is too large and -1 too small.
  Type(Calib().SettingBox(Out::kDacVolt, 1), "70000");
  Calib().SetCodeButton(Out::kDacVolt, 1)->click();
  Type(Calib().SettingBox(Out::kTvcc, 1), "-1");
  Calib().SetCodeButton(Out::kTvcc, 1)->click();
  EXPECT_EQ(LogLines(),
            (QStringList{
                "校准DAC(0-4095)输出电压 第1点 设置值: 70000 超出16位寄存器范围 0～65535，未发送",
                "校准TVCC设置（0-127）电压 第1点 设置值: -1 超出16位寄存器范围 0～65535，未发送"}));
  EXPECT_TRUE(dialogs_.exceptions.isEmpty());

  // Text that is not an integer takes another way out: it reaches the dialogs as an exception
  // message. Even 25.5, which is a valid number, is not cut to 25 here.
  Type(Calib().SettingBox(Out::kDacCurr, 3), "25.5");
  Calib().SetCodeButton(Out::kDacCurr, 3)->click();
  ASSERT_EQ(dialogs_.exceptions.size(), 1);
  EXPECT_EQ(dialogs_.exceptions[0], "“25.5”不是有效的整数");
  EXPECT_TRUE(engine_.posts.empty());
  EXPECT_TRUE(engine_.immediate.empty());
}

TEST_F(CalibrationWindow, OutputBlocksWriteEightRegistersOfTheirPoints) {
  // The boxes still hold their start texts, so the block is the two points 127 / 1.26 and 36 /
  // 4.44. Four singles make the eight registers; the DAC blocks below fill the same number with
  // four pairs of 16-bit integers.
  Calib().WriteBlockButton(Out::kTvcc)->click();
  std::vector<std::uint16_t> tvcc = Words(127.0f, 1.26f);
  const auto second = Words(36.0f, 4.44f);
  tvcc.insert(tvcc.end(), second.begin(), second.end());
  ASSERT_EQ(engine_.posts.size(), 1u);
  EXPECT_EQ(engine_.posts[0], Write10H(0xC0C0, tvcc));

  // DAC values cut toward zero: 1234.9 is 1234, -7.8 is -7.
  Type(Calib().MeasuredBox(Out::kDacVolt, 1), "1234.9");
  Type(Calib().MeasuredBox(Out::kDacVolt, 2), "-7.8");
  Type(Calib().SettingBox(Out::kDacVolt, 4), "32767");
  // The fraction is cut before the range is checked: -32768.9 becomes -32768, which still fits and
  // goes out as 0x8000. In the same way -7.8 is sent as the 16-bit pattern of -7, 0xFFF9.
  Type(Calib().MeasuredBox(Out::kDacVolt, 4), "-32768.9");
  Calib().WriteBlockButton(Out::kDacVolt)->click();
  ASSERT_EQ(engine_.posts.size(), 2u);
  EXPECT_EQ(engine_.posts[1], Write10H(0xC0C8, {500, 1234, 1500, static_cast<std::uint16_t>(-7),
                                                2500, 0, 32767, 0x8000}));

  Type(Calib().MeasuredBox(Out::kDacCurr, 3), "14000");
  Calib().WriteBlockButton(Out::kDacCurr)->click();
  ASSERT_EQ(engine_.posts.size(), 3u);
  EXPECT_EQ(engine_.posts[2], Write10H(0xC0D0, {300, 0, 800, 0, 2500, 14000, 3500, 0}));
  EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(CalibrationWindow, OutputBlockWithAValueThatIsNotANumberOrDoesNotFitWritesNothing) {
  // Two bad boxes in one block must give two lines, so the check does not stop at the first. The
  // values of a block are signed, so 40000 is refused here although a setting code of that size
  // would be sent.
  Type(Calib().MeasuredBox(Out::kDacCurr, 2), "40000");
  Type(Calib().SettingBox(Out::kDacCurr, 4), "x");
  Calib().WriteBlockButton(Out::kDacCurr)->click();
  EXPECT_EQ(LogLines(),
            (QStringList{"校准DAC（0-4095）输出电流 第2点 实测电流 (uA): 40000 超出16位寄存器范围 "
                         "-32768～32767，未写入",
                         "校准DAC（0-4095）输出电流 第4点 设置值: “x”不是有效的数值，未写入"}));
  Type(Calib().MeasuredBox(Out::kTvcc, 1), "1.2.6");
  Calib().WriteBlockButton(Out::kTvcc)->click();
  // The log still holds the two lines from before, so only the last one is compared.
  EXPECT_EQ(LogLines().last(),
            "校准TVCC设置（0-127）电压 第1点 实测电压(V): “1.2.6”不是有效的数值，未写入");
  EXPECT_TRUE(engine_.posts.empty());
}

TEST_F(CalibrationWindow, FillingTheBoxesPutsTheStoredPointsBack) {
  // Before any read: every float box 0.000, the codes and DAC boxes 0.
  Calib().FillButton()->click();
  EXPECT_EQ(Calib().ReferenceBox(In::kCh1Volt, 2)->text(), "0.000");
  EXPECT_EQ(Calib().ReferenceBox(In::kNtcRes, 4)->text(), "0.000");
  EXPECT_EQ(Calib().SettingBox(Out::kTvcc, 1)->text(), "0");
  EXPECT_EQ(Calib().MeasuredBox(Out::kTvcc, 2)->text(), "0.000");
  EXPECT_EQ(Calib().MeasuredBox(Out::kDacCurr, 4)->text(), "0");

  // The reference points into the window's own state, so these assignments have the effect of a
  // finished read. For the input groups only y has a box: the point 100 / 10 of CH1 shows as
  // 10.000, and its raw x is not shown.
  CalibParams& p = state_.Calib;
  p.CH1[0] = {{{100, 10}, {2000, 20}}};
  p.CH1[1] = {{{1, 99}, {2, 99}}};  // other ranges have no boxes
  p.CH2[0] = {{{110, 9}, {1900, 18.25f}}};
  p.LoadVolt = {{{0, 0.5f}, {0, 30}}};
  p.LoadCurr1[2].y = 80;
  p.LoadCurr2[3].y = 1200;
  p.TVCCCurr[1].y = -3.25f;
  p.TVCCVolt[1].y = 6.6f;
  // 100.0625 is exact in a single and lies halfway between two results with three decimals; the
  // expected text is the upper one, 100.063.
  p.NtcRes[3].y = 100.0625f;
  // The TVCC codes are stored as singles but shown as whole numbers, rounded to the nearest: 126.6
  // gives 127 and 36.4 gives 36.
  p.TVCCSet = {{{126.6f, 1.26f}, {36.4f, 4.44f}}};
  p.Dac10V = {{{500, -12}, {1500, 1234}, {2500, 0}, {3500, 32767}}};
  p.Dac20mA = {{{300, 1}, {800, -32768}, {2500, 3}, {3500, 4}}};
  Calib().FillButton()->click();
  const struct {
    QLineEdit* box;
    const char* text;
  } expected[] = {
      {Calib().ReferenceBox(In::kCh1Volt, 1), "10.000"},
      {Calib().ReferenceBox(In::kCh1Volt, 2), "20.000"},
      {Calib().ReferenceBox(In::kCh2Volt, 1), "9.000"},
      {Calib().ReferenceBox(In::kCh2Volt, 2), "18.250"},
      {Calib().ReferenceBox(In::kLoadVolt, 1), "0.500"},
      {Calib().ReferenceBox(In::kLoadVolt, 2), "30.000"},
      {Calib().ReferenceBox(In::kLoadCurr1, 3), "80.000"},
      {Calib().ReferenceBox(In::kLoadCurr2, 4), "1200.000"},
      {Calib().ReferenceBox(In::kTvccCurr, 2), "-3.250"},
      {Calib().ReferenceBox(In::kTvccVolt, 2), "6.600"},
      {Calib().ReferenceBox(In::kNtcRes, 4), "100.063"},
      {Calib().SettingBox(Out::kTvcc, 1), "127"},
      {Calib().SettingBox(Out::kTvcc, 2), "36"},
      {Calib().MeasuredBox(Out::kTvcc, 1), "1.260"},
      {Calib().MeasuredBox(Out::kTvcc, 2), "4.440"},
      {Calib().SettingBox(Out::kDacVolt, 1), "500"},
      {Calib().MeasuredBox(Out::kDacVolt, 1), "-12"},
      {Calib().MeasuredBox(Out::kDacVolt, 2), "1234"},
      {Calib().MeasuredBox(Out::kDacVolt, 4), "32767"},
      {Calib().SettingBox(Out::kDacCurr, 2), "800"},
      {Calib().MeasuredBox(Out::kDacCurr, 2), "-32768"},
      {Calib().MeasuredBox(Out::kDacCurr, 4), "4"},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(e.box->text(), QString::fromUtf8(e.text)) << e.box->objectName().toStdString();
  }
  // Filling changes the boxes only; nothing goes to the instrument until a write button is
  // pressed.
  EXPECT_TRUE(engine_.posts.empty());
}

TEST_F(CalibrationWindow, ButtonRowAndSwitchPostTheirRequests) {
  Calib().ReadButton()->click();
  // One read fetches the whole block: 232 registers of two bytes are its 464 bytes.
  EXPECT_EQ(engine_.posts.back(), (RecordedCommand{Kind::kRead03H, 0xC000, 232, {}, {}}));
  Calib().OpenButton()->click();
  EXPECT_EQ(engine_.posts.back(), testing::Write06H(0xBFFF, 1));
  Calib().CloseButton()->click();
  EXPECT_EQ(engine_.posts.back(), testing::Write06H(0xBFFF, 0));
  // A line is put in first, since clearing a log that is already empty would prove nothing. The
  // count of three posts below then shows that clearing sends no command.
  calib_->AddLine("a line");
  Calib().ClearLogButton()->click();
  EXPECT_TRUE(LogLines().isEmpty());
  EXPECT_EQ(engine_.posts.size(), 3u);
}

TEST_F(CalibrationWindow, InitialisingAsksFirstAndPostsOnlyAfterYes) {
  // The fake dialog answers no unless told otherwise, so the first click has to ask and then leave
  // the posts empty.
  Calib().InitialiseButton()->click();
  ASSERT_EQ(dialogs_.questions.size(), 1);
  EXPECT_TRUE(dialogs_.questions[0].contains("初始化"));
  EXPECT_TRUE(engine_.posts.empty());

  dialogs_.next_answer_yes = true;
  Calib().InitialiseButton()->click();
  ASSERT_EQ(engine_.posts.size(), 1u);
  // The reset goes to the same register as opening and closing the calibration, which write 1 and
  // 0 there; only the value tells them apart.
  EXPECT_EQ(engine_.posts[0], testing::Write06H(0xBFFF, 0x5AA5));
}

// Keeps a copy of the last frame sent by either route, so the bytes can be examined after the call
// that built them has returned.
class FrameCapture : public FrameSink {
 public:
  void SendFrame(const std::uint8_t* bytes, std::size_t n) override {
    frame.assign(bytes, bytes + n);
  }
  void BroadcastFrame(const std::uint8_t* bytes, std::size_t n) override {
    frame.assign(bytes, bytes + n);
  }
  std::vector<std::uint8_t> frame;
};

// The block as the instrument holds it: 464 bytes of a read reply.
std::vector<std::uint8_t> BlockBytes(const CalibParams& p) {
  // Only the CH1 and CH2 ranges are filled in from the parameters; the rest of the block stays
  // zero.
  std::vector<std::uint8_t> data(kCalibDataBytes, 0);
  auto put = [&](std::size_t at, float v) { WriteU32BE(FloatBits(v), &data[at]); };
  // A range takes 16 bytes, two points of two singles, and CH2 follows 128 bytes after CH1. The y
  // of the second point of CH2 range 3 (r = 2, k = 1) is therefore at 128 + 32 + 8 + 4 = 172.
  for (std::size_t r = 0; r < 8; ++r) {
    for (std::size_t k = 0; k < 2; ++k) {
      put(16 * r + 8 * k, p.CH1[r][k].x);
      put(16 * r + 8 * k + 4, p.CH1[r][k].y);
      put(128 + 16 * r + 8 * k, p.CH2[r][k].x);
      put(128 + 16 * r + 8 * k + 4, p.CH2[r][k].y);
    }
  }
  return data;
}

TEST_F(CalibrationWindow, CopyReadsTheBlockFirstAndCopiesRangeOneOfWhatItReturned) {
  // What an earlier read left: stale range-1 points that must not be spread.
  state_.Calib.CH1[0] = {{{1, 1}, {2, 2}}};
  Calib().CopyToRangesButton()->click();
  EXPECT_EQ(LogLines(), QStringList{"复制X1档位的校准参数到其他档位"});
  ASSERT_EQ(engine_.posts.size(), 1u);
  EXPECT_EQ(engine_.posts[0], (RecordedCommand{Kind::kRead03H, 0xC000, 232, {}, {}}));

  // The instrument's block arrives through the decoder.
  CalibParams instrument;
  instrument.CH1[0] = {{{100, 10}, {2000, 20}}};
  instrument.CH2[0] = {{{110, 9}, {1900, 18}}};
  // Range 6 holds values of its own, so the checks can show that the copy overwrites what was
  // there.
  instrument.CH1[5] = {{{7, 7}, {7, 7}}};
  // Taking the command out of the slot plays the engine sending the read. The decoder then has to
  // fill state_.Calib before the window is told, because the copy works on what it finds there.
  engine_.TakePending();
  testing::FakeView view;
  DecodeCalibParams(BlockBytes(instrument).data(), state_.Calib, view);
  calib_->CalibParamsReceived();

  ASSERT_EQ(engine_.posts.size(), 2u);
  const RecordedCommand& write = engine_.posts[1];
  EXPECT_EQ(write.kind, Kind::kWrite10H);
  EXPECT_EQ(write.reg, 0xC000);
  // Two channels of eight ranges at eight registers each, so both channels go out in a single
  // write.
  ASSERT_EQ(write.value, 128);
  ASSERT_EQ(write.words.size(), 128u);
  // Ranges count from 1 and channels from 0: channel 1, range 3 starts at word 64 + 16 = 80.
  auto range_words = [&](int channel, int range) {
    const auto begin = write.words.begin() + 64 * channel + 8 * (range - 1);
    return std::vector<std::uint16_t>(begin, begin + 8);
  };
  auto expect_range = [&](int channel, int range, float x1, float y1, float x2, float y2) {
    std::vector<std::uint16_t> words = Words(x1, y1);
    const auto second = Words(x2, y2);
    words.insert(words.end(), second.begin(), second.end());
    EXPECT_EQ(range_words(channel, range), words) << "channel " << channel << " range " << range;
  };
  // x is the same in every range, while y halves with each step, so range n holds y / 2^(n-1): 10
  // becomes 2.5 in range 3 and 10 / 128 in range 8. Range 1 is written back as it was read.
  expect_range(0, 1, 100, 10, 2000, 20);
  expect_range(0, 3, 100, 2.5f, 2000, 5);
  expect_range(1, 3, 110, 2.25f, 1900, 4.5f);
  expect_range(0, 8, 100, 10.0f / 128, 2000, 20.0f / 128);
  expect_range(1, 8, 110, 9.0f / 128, 1900, 18.0f / 128);
  // CalibParams is changed in place.
  EXPECT_EQ(state_.Calib.CH2[2][1].y, 4.5f);
  EXPECT_EQ(state_.Calib.CH1[5][0].y, 10.0f / 32);

  // On the wire: one 10H frame whose byte-count byte carries 256 modulo 256.
  FrameCapture capture;
  ExchangeInFlight in_flight;
  RequestBuilder builder(capture, in_flight);
  builder.Request10H(write.reg, write.value, write.words.data());
  // The 9 bytes besides the data are the address, the function code, two each for register and
  // count, the byte count and two for the checksum. The byte count is at index 6, and 256 does not
  // fit in it.
  ASSERT_EQ(capture.frame.size(), 9u + 256u);
  EXPECT_EQ(capture.frame[6], 0x00);

  // A later block that nobody waits for copies nothing.
  calib_->CalibParamsReceived();
  EXPECT_EQ(engine_.posts.size(), 2u);
}

TEST_F(CalibrationWindow, CopyWithoutAnAnswerToItsReadLogsOneLineAndWritesNothing) {
  state_.Calib.CH1[0] = {{{1, 1}, {2, 2}}};
  Calib().CopyToRangesButton()->click();
  // Still in the slot: the wait has not started, however long it takes.
  EXPECT_FALSE(testing::PumpUntil([&] { return LogLines().size() > 1; }, 300));
  engine_.TakePending();
  // The extra ten seconds are slack for a slow machine; the pump ends as soon as the line appears.
  ASSERT_TRUE(testing::PumpUntil([&] { return LogLines().size() > 1; },
                                 TFormCalib::kCopyReadWaitMs + 10000));
  EXPECT_EQ(LogLines(),
            (QStringList{"复制X1档位的校准参数到其他档位", "读校准参数没有应答，未复制"}));
  ASSERT_EQ(engine_.posts.size(), 1u);
  EXPECT_EQ(engine_.posts[0].kind, Kind::kRead03H);
  // Range 1 holds points from before, so a copy made without an answer would have left a nonzero x
  // in range 2.
  EXPECT_EQ(state_.Calib.CH1[1][0].x, 0.0f);  // the copy did not run
  calib_->CalibParamsReceived();              // a late block is only listed
  EXPECT_EQ(engine_.posts.size(), 1u);
}

}  // namespace
}  // namespace velmax
