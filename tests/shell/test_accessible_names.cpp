// SPDX-License-Identifier: GPL-3.0-or-later
// Every control of every tab and window carries an accessible name. The controls are found by
// walking the widgets, so a control added later is covered without touching this test: the
// failure lists each one without a name, by object name and class. Value labels are read with
// their caption and value, combo boxes by their caption.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabBar>
#include <QTextEdit>

#include "calibration/calibration_window.h"
#include "dio/dio_panel.h"
#include "link/device_state.h"
#include "link_fixture.h"
#include "platform/serial_settings_dialog.h"
#include "readouts/readout_panel.h"
#include "scope/scope_module.h"
#include "widgets/value_label.h"

namespace velmax {
namespace {

bool IsControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QProgressBar*>(w);
}

// Parts of a compound control (an editable combo box's line edit, a text box's scroll bars, a
// tab bar's scroll buttons) are named by the control they belong to.
bool IsPartOfAnother(const QWidget* w, const QWidget* root) {
  if (w->objectName().startsWith("qt_")) return true;
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != root; p = p->parentWidget()) {
    if (p->objectName().endsWith("container") && p->objectName().startsWith("qt_scrollarea")) {
      return true;
    }
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
        qobject_cast<const QTabBar*>(p)) {
      return true;
    }
    if (qobject_cast<const QAbstractScrollArea*>(p) && !qobject_cast<const QScrollArea*>(p)) {
      return true;
    }
  }
  return false;
}

// Object name (class where it has none) -> accessible name, for the controls without a
// caption of their own; a captioned button is listed under its caption when unnamed.
QMap<QString, QString> NameTable(QWidget* root, QStringList& unnamed) {
  QMap<QString, QString> table;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!IsControl(w) || IsPartOfAnother(w, root)) continue;
    const QString id =
        (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()) +
        " in " + w->window()->objectName();
    auto* button = qobject_cast<QAbstractButton*>(w);
    const bool captioned = button != nullptr && !button->text().trimmed().isEmpty();
    if (w->accessibleName().trimmed().isEmpty()) {
      if (!captioned) unnamed << id;
      continue;
    }
    if (!captioned) table.insert(id, w->accessibleName());
  }
  return table;
}

class AccessibleNames : public testing::LinkedWindows {};

TEST_F(AccessibleNames, EveryControlOfEveryTabAndWindowHasAName) {
  CreateWindows(30010);
  SerialSettingsDialog serial_dialog(form_tcp_->Serial(), form1_);
  QStringList unnamed;
  QMap<QString, QString> table = NameTable(form1_, unnamed);
  const QMap<QString, QString> calib = NameTable(calib_, unnamed);
  const QMap<QString, QString> serial = NameTable(&serial_dialog, unnamed);
  table.insert(calib);
  table.insert(serial);
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.size() << " controls without a name:\n  "
                                 << unnamed.join("\n  ").toStdString();

  // The names say what the control is, not what it shows (a depth box is not "1K").
  const struct {
    const char* id;
    const char* name;
  } expected[] = {
      {"CheckBoxD3 in Form1", "D3 输出"},
      {"SpeedButtonY3 in Form1", "D3 线圈"},
      {"ComboBoxSampleSize in Form1", "采样深度"},
      {"CH1_Offset in Form1", "CH1 偏移"},
      {"Memo1 in Form1", "系统日志"},
      {"EditLua1 in Form1", "Lua程序01"},
      {"ComboBoxSerialBaud in SerialSettingsDialog", "波特率"},
  };
  for (const auto& e : expected) {
    ASSERT_TRUE(table.contains(e.id)) << e.id;
    EXPECT_EQ(table.value(e.id).toStdString(), e.name) << e.id;
  }
  EXPECT_GT(table.size(), 60) << "the walk found too few controls";
}

// What a screen reader gets through Qt's accessibility interface.
QString A11yName(QObject* object) {
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(object);
  return a11y != nullptr ? a11y->text(QAccessible::Name) : QString();
}

// A label that shows a value is read with its caption and its value, and after a change with
// the new value; a combo box by its caption, not its item; the text part of an editable box
// and the calibration window by name.
TEST_F(AccessibleNames, ValueLabelsReadCaptionAndValueAndBoxesTheirCaption) {
  CreateWindows(30010);
  QList<ValueLabel*> labels = form1_->findChildren<ValueLabel*>();
  labels << calib_->findChildren<ValueLabel*>();
  EXPECT_GE(labels.size(), 30) << "the walk found too few value labels";
  QStringList wrong;
  for (ValueLabel* label : labels) {
    const QString name = A11yName(label);
    if (label->Caption().isEmpty() || !name.startsWith(label->Caption()) ||
        !name.contains(label->text().trimmed())) {
      wrong << label->objectName() + " reads \"" + name + "\", shows \"" + label->text() + '"';
    }
  }
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join("\n").toStdString();

  // New values, as the engine and the chart bring them.
  DeviceStatus status;
  status.Readings[0] = 3.217f;
  status.RawReadings[0] = 32763.2f;
  form1_->Readout().ShowReadings(status);
  form1_->Readout().ShowRawReadings(status);
  const std::vector<float> samples = {0.5f, 3.25f, -1.0f, 2.0f};
  form1_->Scope().Display().DrawChannel(1, samples.data(), 4, 0);
  auto named = [this](const char* object) -> QString {
    auto* w = form1_->findChild<QWidget*>(object);
    return w != nullptr ? A11yName(w) : QString("(no ") + object + ')';
  };
  const struct {
    const char* object;
    const char* caption;
    const char* value;
  } changed[] = {
      {"LabelCH1_Volt", "CH1电压", "3.217"},
      {"LabelCH1_Adc", "CH1电压", "32763"},
      {"LabelMax1", "CH1最大值", "3.250"},
      {"LabelMin1", "CH1最小值", "-1.000"},
  };
  for (const auto& c : changed) {
    const QString name = named(c.object);
    EXPECT_TRUE(name.startsWith(QString::fromUtf8(c.caption)) &&
                name.contains(QString::fromUtf8(c.value)))
        << c.object << " reads " << name.toStdString();
  }

  QStringList boxes;
  QList<QComboBox*> combos = form1_->findChildren<QComboBox*>();
  combos << calib_->findChildren<QComboBox*>();
  for (QComboBox* box : combos) {
    const QString name = A11yName(box);
    if (name.isEmpty() || (name == box->currentText() && !box->currentText().isEmpty())) {
      boxes << box->objectName() + " reads \"" + name + '"';
    }
    if (box->lineEdit() != nullptr && A11yName(box->lineEdit()).isEmpty()) {
      boxes << box->objectName() + "'s text part has no name";
    }
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
  auto* rate = Scope().RateBox();
  EXPECT_EQ(A11yName(rate), "采样频率(Hz）");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(rate)->text(QAccessible::Value),
            rate->currentText());
  EXPECT_EQ(A11yName(calib_), "模拟量校准");
}

// The readouts and the line indicators skip the replies that change nothing they show; the
// text and what a screen reader reads still follow every reply that does, back and forth.
TEST_F(AccessibleNames, ReadoutsAndIndicatorsFollowEachReplyThatChangesThem) {
  CreateWindows(30010);
  struct Reply {
    float reading;  // every reading and raw reading
    std::uint16_t inputs;
  };
  const Reply replies[] = {
      {3.3f, 0x0201}, {3.3f, 0x0201}, {-1.25f, 0x0000}, {3.3f, 0x0201}, {3.3004f, 0x0001}};
  for (const Reply& reply : replies) {
    SCOPED_TRACE(reply.reading);
    DeviceStatus status;
    status.DioWords[0] = reply.inputs;
    status.Readings.fill(reply.reading);
    status.RawReadings.fill(reply.reading * 1000);
    form1_->Readout().ShowReadings(status);
    form1_->Readout().ShowRawReadings(status);
    form1_->Dio().ShowStatus(status);
    for (int i = 0; i < testing::ReadoutsDriver::kReadings; ++i) {
      QLabel* label = Readouts().Reading(i);
      EXPECT_EQ(label->text(), ReadoutPanel::FormatReading(i, reply.reading));
      EXPECT_TRUE(A11yName(label).endsWith(label->text().trimmed()))
          << A11yName(label).toStdString();
    }
    for (int i = 0; i < testing::ReadoutsDriver::kRawReadings; ++i) {
      QLabel* label = Readouts().RawReading(i);
      EXPECT_EQ(label->text(), ReadoutPanel::FormatRawReading(reply.reading * 1000));
      EXPECT_TRUE(A11yName(label).endsWith(label->text().trimmed()))
          << A11yName(label).toStdString();
    }
    for (int line = 0; line < 10; ++line) {
      const int bit = (reply.inputs >> line) & 1;
      EXPECT_EQ(Dio().InputState(line)->BrushColor(),
                bit ? QColor(255, 0, 0) : QColor(128, 128, 128))
          << line;
      EXPECT_EQ(A11yName(Dio().InputState(line)), QStringLiteral("D%1 输入 %2").arg(line).arg(bit));
    }
  }
}

}  // namespace
}  // namespace velmax
