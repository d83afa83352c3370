// SPDX-License-Identifier: GPL-3.0-or-later
// The output panel and the TVCC choice as the program builds them into the "示波器" tab: each
// control once, with its start-up state, the TVCC row in the mode panel.
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "outputs/outputs_module.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "shell/shell_fixture.h"
#include "support/window_driver.h"

namespace velmax {
namespace {

class OutputsInWindow : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    program_ = std::make_unique<Program>(dialogs_,
                                         TestProgramOptions());  // never started: nothing is sent
  }
  void TearDown() override {
    program_.reset();
    ShellTest::TearDown();
  }
  QList<QWidget*> Named(const QString& name) {
    return program_->Form1().findChildren<QWidget*>(name);
  }

  std::unique_ptr<Program> program_;
};

TEST_F(OutputsInWindow, EveryControlOnceInTheScopeTabWithItsStartState) {
  QStringList names = {
      "ComboBoxWaveType", "ComboBoxDacVpp", "ComboBoxDacOffset", "ComboBoxSqrFreq", "ComboBoxDuty",
      "ComboBoxSqrCount", "ButtonSqrStart", "ButtonSqrStop",     "LabelDacState",   "EditDacInput",
      "ButtonDACOut",     "EditDacCurr",    "ButtonDacCurrOut",  "ComboBoxTVCC"};
  for (int i = 0; i < 31; ++i) {
    names << QString("ButtonDacVolt%1").arg(i) << QString("ButtonDacCurr%1").arg(i);
  }
  QWidget* scope_tab = testing::Window(&program_->Form1()).ScopePage();
  ASSERT_NE(scope_tab, nullptr);
  for (const QString& name : names) {
    const QList<QWidget*> found = Named(name);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    EXPECT_TRUE(scope_tab->isAncestorOf(found[0])) << name.toStdString();
    // A label speaks its own text; every other control carries its name.
    if (!qobject_cast<QLabel*>(found[0])) {
      EXPECT_FALSE(found[0]->accessibleName().isEmpty()) << name.toStdString();
    }
  }

  auto* tvcc = qobject_cast<QComboBox*>(Named("ComboBoxTVCC")[0]);
  QWidget* mode_panel = program_->Form1().findChild<QWidget*>("ScopeModePanel");
  ASSERT_NE(mode_panel, nullptr);
  EXPECT_EQ(tvcc->parentWidget(), mode_panel);
  auto* rows = qobject_cast<QFormLayout*>(mode_panel->layout());
  ASSERT_NE(rows, nullptr);
  auto* label = qobject_cast<QLabel*>(rows->labelForField(tvcc));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "TVCC输出电压（V）：");
  EXPECT_EQ(tvcc->currentText(), "3.3");

  // The generator is set up for voltage output at start and is off.
  EXPECT_EQ(qobject_cast<QComboBox*>(Named("ComboBoxWaveType")[0])->currentText(), "1-正弦波");
  EXPECT_EQ(qobject_cast<QComboBox*>(Named("ComboBoxDacVpp")[0])->count(), 201);
  EXPECT_EQ(qobject_cast<QLabel*>(Named("LabelDacState")[0])->text(), "输出关闭");
  EXPECT_FALSE(program_->Form1().Outputs().GeneratorOn());
  EXPECT_EQ(qobject_cast<QLineEdit*>(Named("EditDacInput")[0])->text(), "0");
  EXPECT_EQ(qobject_cast<QLineEdit*>(Named("EditDacCurr")[0])->text(), "0");
}

}  // namespace
}  // namespace velmax
