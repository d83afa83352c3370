// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/serial_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QSerialPortInfo>
#include <algorithm>
#include <string>
#include <vector>

#include "link/serial_device.h"
#include "platform/accessible_names.h"
#include "platform/convert.h"
#include "platform/translation.h"

namespace velmax {

namespace {

// A by-id name is about this long: "/dev/serial/by-id/usb-" and the maker, the product, the
// serial number and "-if00"; longer entries widen the box up to the second bound.
constexpr int kPortNameChars = 72;
constexpr int kMaxPortNameChars = 110;

const SerialParity kParities[] = {SerialParity::None, SerialParity::Odd, SerialParity::Even,
                                  SerialParity::Mark, SerialParity::Space};

}  // namespace

std::vector<SerialSettingsDialog::PortChoice> SerialSettingsDialog::PortChoices() {
  std::vector<PortChoice> choices;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    const QString node = info.systemLocation();
    const QString stable = QString::fromStdString(SerialDevice::StableNameFor(node.toStdString()));
    QString details = info.description();
    if (!info.manufacturer().isEmpty() && !details.contains(info.manufacturer())) {
      details += (details.isEmpty() ? "" : ", ") + info.manufacturer();
    }
    PortChoice choice;
    if (!stable.isEmpty()) {
      // The by-id name survives re-enumeration, so it is the one to choose and to keep.
      choice.path = stable;
      choice.label = QFileInfo(stable).fileName() + "  (" +
                     (details.isEmpty() ? QString() : details + ", ") + info.portName() + ")";
    } else {
      choice.path = node;
      choice.label = details.isEmpty() ? node : node + "  (" + details + ")";
    }
    choices.push_back(choice);
  }
  return choices;
}

SerialSettingsDialog::SerialSettingsDialog(SerialDevice& device, QWidget* parent)
    : QDialog(parent), device_(device) {
  setObjectName("SerialSettingsDialog");
  setWindowTitle(T("串口设置"));
  port_box_ = new QComboBox(this);
  port_box_->setObjectName("ComboBoxSerialPort");
  port_box_->setEditable(true);
  for (const PortChoice& choice : PortChoices()) port_box_->addItem(choice.label, choice.path);
  const QString current = QString::fromStdString(device_.PortName());
  int found = port_box_->findData(current);
  if (found < 0) {
    found = port_box_->findData(
        QString::fromStdString(SerialDevice::StableNameFor(device_.PortName())));
  }
  if (found >= 0) {
    port_box_->setCurrentIndex(found);
  } else {
    port_box_->setEditText(current);
  }

  // Wide enough for a whole /dev/serial/by-id name, and for the longest entry there is.
  int longest = kPortNameChars;
  for (int i = 0; i < port_box_->count(); ++i) {
    longest = std::max(longest, static_cast<int>(port_box_->itemText(i).size()));
  }
  longest = std::max(longest, static_cast<int>(port_box_->currentText().size()));
  port_box_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  port_box_->setMinimumContentsLength(std::min(longest, kMaxPortNameChars));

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
  parity_box_->addItems({T("无校验"), T("奇校验"), T("偶校验"), T("标记"), T("空格")});
  for (int i = 0; i < 5; ++i) {
    if (kParities[i] == device_.Parity()) parity_box_->setCurrentIndex(i);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Apply();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout(this);
  port_box_->setAccessibleName(T("端口"));
  baud_box_->setAccessibleName(T("波特率"));
  parity_box_->setAccessibleName(T("奇偶校验"));
  form->addRow(T("端口："), port_box_);
  form->addRow(T("波特率："), baud_box_);
  form->addRow(T("奇偶校验："), parity_box_);
  form->addRow(buttons);
  NameControlsFromCaptions(this);
}

void SerialSettingsDialog::Apply() {
  // An item carries its device path as data; typed text is taken as a path as it stands.
  QString path = port_box_->currentText().trimmed();
  const int item = port_box_->findText(port_box_->currentText());
  if (item >= 0 && !port_box_->itemData(item).toString().isEmpty()) {
    path = port_box_->itemData(item).toString();
  }
  if (!path.isEmpty()) {
    // A path that a port number maps to is kept as that number, as before; any other path
    // (a by-id name, a built-in UART, a pty) is used as it is and kept as SerialPortPath.
    const std::vector<std::string> usb = SerialDevice::UsbSerialPorts();
    const auto at = std::find(usb.begin(), usb.end(), path.toStdString());
    if (at != usb.end()) {
      device_.SetPortNo(static_cast<int>(at - usb.begin()) + 1);
    } else {
      device_.SetPortName(path.toStdString());
    }
  }
  const int baud = StrToIntDef0(baud_box_->currentText());
  if (baud > 0) device_.SetBaud(static_cast<std::uint32_t>(baud));
  const int parity = parity_box_->currentIndex();
  if (parity >= 0 && parity < 5) device_.SetParity(kParities[parity]);
}

}  // namespace velmax
