// SPDX-License-Identifier: GPL-3.0-or-later
// How the program is put together: the link exists before the windows, every module builds
// its controls, with their object names, inside the window that owns them, and the main window
// wires the engine's reads and effects to the modules by typed connections.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTimer>
#include <memory>

#include "calibration/calibration_window.h"
#include "link/serial_device.h"
#include "lua/lua_module.h"
#include "maintenance/maintenance_module.h"
#include "shell/program.h"
#include "shell_fixture.h"
#include "support/controls.h"
#include "support/maintenance_driver.h"
#include "support/scope_driver.h"
#include "system/serial_group.h"
#include "system/system_tab.h"

namespace velmax {
namespace {

class ProgramStructure : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    before_ = Unowned();
    program_ = std::make_unique<Program>(dialogs_,
                                         TestProgramOptions());  // never started: nothing is sent
  }
  void TearDown() override {
    program_.reset();
    ShellTest::TearDown();
  }
  TForm1& Form() { return program_->Form1(); }
  // Widgets that no other widget owns.
  static QSet<QWidget*> Unowned() {
    QSet<QWidget*> set;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->parentWidget() == nullptr) set.insert(w);
    }
    return set;
  }
  // Widgets of that name in the main window itself (the calibration window is its child).
  int CountInMainWindow(const QString& name) {
    int count = 0;
    for (QWidget* w : Form().findChildren<QWidget*>(name)) count += w->window() == &Form();
    return count;
  }

  std::unique_ptr<Program> program_;
  QSet<QWidget*> before_;
};

// Object names that screen tests and users' tools rely on, each present exactly once.
TEST_F(ProgramStructure, EveryModuleBuildsItsControlsWithTheirNames) {
  QStringList names = {
      "PageControl1", "TabSheetScope", "TabSheetLogic", "TabSheetLua", "TabSheetSystem",
      "StatusBar1", "Button20",
      // oscilloscope
      "Chart1", "Chart2", "CH1_Offset", "CH2_Offset", "Radio_CH1Gain", "Radio_CH2Gain",
      "ComboBoxSampleSize", "CheckBoxAutoReadWave",
      // outputs
      "ComboBoxWaveType", "ComboBoxDacVpp", "ComboBoxDacOffset", "ComboBoxSqrFreq", "ComboBoxDuty",
      "ComboBoxSqrCount",
      // readings and digital lines
      "GroupBoxReadings", "LabelCH1_Volt", "LabelNTC_Temp", "Panel4",
      // Lua
      "RichEditFileName", "MemoLuaTemp1", "MemoLuaTemp2", "CheckBoxLuaWordWrap", "MemoLuaOut",
      // system settings and maintenance
      "ComboBoxCommPort", "EditQzIPAddr", "EditScanPort", "Memo1", "Button107", "Button92",
      "Button101", "Button102", "LabelPort", "CheckBoxAutoUpgrade", "LabelUpgrade", "LabelUPDTime",
      // what explains or reports: the time fit, the trigger level in volts, the raw column's
      // header, the D-line rows' captions, the clock's result and the status bar's notice
      "ButtonFitTime", "LabelTrigVolt", "LabelRawHeader", "LabelDioRow1", "LabelDioRow4",
      "LabelClockResult", "StatusNotice"};
  for (int n = 0; n <= 9; ++n) {
    names << QString("ShapeX%1").arg(n) << QString("ShapeY%1").arg(n)
          << QString("CheckBoxD%1").arg(n) << QString("SpeedButtonY%1").arg(n);
  }
  for (int n = 1; n <= LuaModule::kSlots; ++n) {
    names << QString("EditLua%1").arg(n) << QString("EditLuaNote%1").arg(n);
  }
  for (const QString& name : names) {
    EXPECT_EQ(CountInMainWindow(name), 1) << name.toStdString();
  }
  EXPECT_TRUE(Form().UpgradeTimerEnabled());  // TimerUpgrade, enabled from the start
  EXPECT_EQ(program_->FormCalib().findChildren<QPlainTextEdit*>("Memo1").size(), 1);
}

// The grey raw numbers and the D-line rows say what they are.
TEST_F(ProgramStructure, RawReadoutsAndDigitalLineRowsAreExplained) {
  EXPECT_EQ(Form().findChild<QLabel*>("LabelRawHeader")->text(), "原始值");
  for (const char* raw : {"LabelCH1_Adc", "LabelNTC_Adc"}) {
    EXPECT_TRUE(Form().findChild<QLabel*>(raw)->toolTip().contains("ADC 原始读数")) << raw;
  }
  const char* rows[4][2] = {{"LabelDioRow1", "ShapeX9"},
                            {"LabelDioRow2", "CheckBoxD9"},
                            {"LabelDioRow3", "ShapeY9"},
                            {"LabelDioRow4", "SpeedButtonY9"}};
  const QStringList captions = {"输入状态", "输出设置", "线圈状态", "线圈切换"};
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(rows[r][0]);
    auto* caption = Form().findChild<QLabel*>(rows[r][0]);
    QWidget* first = Form().findChild<QWidget*>(rows[r][1]);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), captions[r]);
    // On the row of the controls it names, at their left.
    auto* grid = qobject_cast<QGridLayout*>(caption->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    int caption_row, caption_column, first_row, first_column, span_r, span_c;
    grid->getItemPosition(grid->indexOf(caption), &caption_row, &caption_column, &span_r, &span_c);
    grid->getItemPosition(grid->indexOf(first), &first_row, &first_column, &span_r, &span_c);
    EXPECT_EQ(caption_row, first_row);
    EXPECT_EQ(caption_column, first_column - 1);
  }
}

TEST_F(ProgramStructure, NoWidgetIsLeftWithoutAnOwner) {
  QSet<QWidget*> added = Unowned();
  added.subtract(before_);
  EXPECT_EQ(added, QSet<QWidget*>{&Form()});
  EXPECT_EQ(program_->FormCalib().parentWidget(), &Form());
}

TEST_F(ProgramStructure, StartUpPostsWaitInTheEngineUntilItsThreadStarts) {
  // The range writes of FormCreate went straight into the engine that already exists.
  EXPECT_TRUE(program_->FormTcp().Commands().CommandPosted());
  EXPECT_EQ(program_->FormTcp().Serial().PortNo(), Form().IniParam().SerialPortNo);
}

TEST_F(ProgramStructure, ControlsReachTheEngineInputsThroughTypedWiring) {
  ControlSnapshot& inputs = program_->FormTcp().Inputs();
  auto* auto_read = testing::Scope(&Form()).AutoReadBox();
  auto* auto_upgrade = testing::Maintenance(&Form()).AutoUpgradeBox();
  auto* depth = testing::Scope(&Form()).DepthBox();
  ASSERT_TRUE(auto_read && auto_upgrade && depth);
  EXPECT_FALSE(inputs.AutoReadWave());
  auto_read->setChecked(true);
  EXPECT_TRUE(inputs.AutoReadWave());
  EXPECT_FALSE(inputs.AutoUpgrade());
  auto_upgrade->setChecked(true);
  EXPECT_TRUE(inputs.AutoUpgrade());
  EXPECT_EQ(inputs.SampleCount(), 1024u);
  testing::Choose(depth, "4K");
  EXPECT_EQ(inputs.SampleCount(), 4096u);
  testing::Choose(Form().System().CommPort(), "0-以太网");
  EXPECT_EQ(inputs.CommPortIndex(), 0);
  Form().System().InstrumentAddress()->setText("127.0.0.1");
  Form().System().ScanPort()->setText("40001");
  EXPECT_EQ(inputs.InstrumentAddress(), "127.0.0.1");
  EXPECT_EQ(inputs.InstrumentPort(), "40001");
  emit Form().Maintenance().UpgradeFileChosen("/tmp/image.bin");
  EXPECT_EQ(inputs.UpgradeFileName(), "/tmp/image.bin");
}

TEST_F(ProgramStructure, WhatTheEngineShowsReachesTheModulesControls) {
  TFormTcp& link = program_->FormTcp();
  emit link.SystemLine("system line");
  emit link.LuaLine("lua line");
  emit link.UpgradeStage("1.传送文件信息");
  emit link.UpgradeTime("耗时：3秒");
  emit link.CalibLine("calib line");
  emit link.UpgradeTimerSwitched(false);
  EXPECT_EQ(Form().System().Log()->toPlainText(), "system line");
  EXPECT_EQ(Form().Lua().Console()->toPlainText(), "lua line");
  EXPECT_EQ(testing::Maintenance(&Form()).UpgradeLabel()->text(), "1.传送文件信息");
  EXPECT_EQ(testing::Maintenance(&Form()).UpgradeTimeLabel()->text(), "耗时：3秒");
  EXPECT_EQ(program_->FormCalib().Log()->toPlainText(), "calib line");
  EXPECT_FALSE(Form().UpgradeTimerEnabled());
  emit link.UpgradeTimerSwitched(true);
  EXPECT_TRUE(Form().UpgradeTimerEnabled());
}

TEST_F(ProgramStructure, EachWindowShowsItsBoxesThroughTheDialogsItWasGiven) {
  Form().System().Serial().Button92Click();
  EXPECT_EQ(dialogs_.serial_dialogs, 1);
}

}  // namespace
}  // namespace velmax
