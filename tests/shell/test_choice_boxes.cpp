// SPDX-License-Identifier: GPL-3.0-or-later
// Every editable box of the windows chooses among its items: text typed into it and confirmed
// with Enter reads as item index -1 and never becomes a new item.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "calibration/calibration_window.h"
#include "shell/program.h"
#include "shell_fixture.h"
#include "widgets/combo_index.h"

namespace velmax {
namespace {

class ChoiceBoxes : public testing::ShellTest {};

TEST_F(ChoiceBoxes, TypedTextIsNeverAddedAsAnItem) {
  Program program(dialogs_, TestProgramOptions());  // never started: nothing is sent
  QList<QComboBox*> boxes = program.Form1().findChildren<QComboBox*>();
  boxes += program.FormCalib().findChildren<QComboBox*>();
  QStringList editable;
  for (QComboBox* box : boxes) {
    if (!box->isEditable()) continue;
    SCOPED_TRACE(box->objectName().toStdString());
    editable << box->objectName();
    const int count = box->count();
    box->lineEdit()->setText("typed 12345 text");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box->lineEdit(), &press);
    QCoreApplication::sendEvent(box->lineEdit(), &release);
    EXPECT_EQ(box->count(), count);
    EXPECT_EQ(box->findText("typed 12345 text"), -1);
    // The text stays as typed, matching no item; a box that takes only values of its own kind
    // (a probe's factor) shows the value that holds again instead.
    if (box->currentText() == "typed 12345 text") {
      EXPECT_EQ(ComboItemIndex(box), -1);
    } else {
      EXPECT_EQ(box->currentText(), box->itemText(ComboItemIndex(box)));
    }
  }
  EXPECT_TRUE(editable.contains("ComboBoxCommPort")) << editable.join(' ').toStdString();
}

}  // namespace
}  // namespace velmax
