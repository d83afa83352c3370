// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/serial_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include "link/serial_device.h"
#include "shell/convert.h"

namespace velmax {

namespace {

// Offers port, rate and parity in three combo boxes that start from the device's present settings.
// Nothing is written back until Apply, which OK runs before the dialog closes. Apply treats each
// setting on its own and leaves it alone when its input is unusable. This table and the items of
// the parity box must keep the same order, since an index into one is used for the other.
const SerialParity kParities[] = {SerialParity::None, SerialParity::Odd, SerialParity::Even,
                                  SerialParity::Mark, SerialParity::Space};

}  // namespace

SerialSettingsDialog::SerialSettingsDialog(SerialDevice& device, QWidget* parent)
    : QDialog(parent), device_(device) {
  setObjectName("SerialSettingsDialog");
  setWindowTitle("串口设置");
  port_box_ = new QComboBox(this);
  port_box_->setObjectName("ComboBoxSerialPort");
  port_box_->setEditable(true);
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    QString label = info.systemLocation();
    if (!info.description().isEmpty()) label += "  (" + info.description() + ")";
    port_box_->addItem(label, info.systemLocation());
  }
  const QString current = QString::fromStdString(device_.PortName());
  const int found = port_box_->findData(current);
  if (found >= 0) {
    port_box_->setCurrentIndex(found);
  } else {
    // A port the system does not list, such as an unplugged adapter, still appears, so pressing OK
    // without a change keeps it.
    port_box_->setEditText(current);
  }

  baud_box_ = new QComboBox(this);
  baud_box_->setObjectName("ComboBoxSerialBaud");
  baud_box_->setEditable(true);
  for (const char* rate : {"9600", "19200", "38400", "57600", "115200", "230400", "460800",
                           "921600", "1000000", "2000000"}) {
    baud_box_->addItem(rate);
  }
  baud_box_->setEditText(QString::number(device_.Baud()));

  parity_box_ = new QComboBox(this);
  parity_box_->setObjectName("ComboBoxSerialParity");
  parity_box_->addItems({"无校验", "奇校验", "偶校验", "标记", "空格"});
  for (int i = 0; i < 5; ++i) {
    if (kParities[i] == device_.Parity()) parity_box_->setCurrentIndex(i);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // Apply comes before accept so that the device is already set when exec returns.
    Apply();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout(this);
  form->addRow("端口：", port_box_);
  form->addRow("波特率：", baud_box_);
  form->addRow("奇偶校验：", parity_box_);
  form->addRow(buttons);
}

void SerialSettingsDialog::Apply() {
  // An item carries its device path as data; typed text is taken as a path as it stands.
  QString path = port_box_->currentText().trimmed();
  // Looked up by text, not by current index: in an editable box the index can still point at a
  // listed item after other text has been put in.
  const int item = port_box_->findText(port_box_->currentText());
  if (item >= 0 && !port_box_->itemData(item).toString().isEmpty()) {
    path = port_box_->itemData(item).toString();
  }
  if (!path.isEmpty()) {
    // Keep the port number in step when the path is one PortNo maps to, so the settings file
    // remembers the choice; any other path is used as it is.
    static const QRegularExpression numbered("^/dev/tty(ACM|USB|S)(\\d+)$");
    const QRegularExpressionMatch match = numbered.match(path);
    const int port_no = match.hasMatch() ? match.captured(2).toInt() + 1 : 0;
    // "/dev/ttyUSB0" captures 0 and gives port number 1, which is used only if PortPathFor(1) is
    // that same path. Otherwise the path is set by name.
    if (port_no > 0 && QString::fromStdString(SerialDevice::PortPathFor(port_no)) == path) {
      device_.SetPortNo(port_no);
    } else {
      device_.SetPortName(path.toStdString());
    }
  }
  const int baud = StrToIntDef0(baud_box_->currentText());
  // Text that converts to zero or less leaves the rate unchanged.
  if (baud > 0) device_.SetBaud(static_cast<std::uint32_t>(baud));
  const int parity = parity_box_->currentIndex();
  // The index is -1 when nothing is selected, which must not reach the table.
  if (parity >= 0 && parity < 5) device_.SetParity(kParities[parity]);
}

}  // namespace velmax
