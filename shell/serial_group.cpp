// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/serial_group.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "link/serial_device.h"
#include "shell/dialogs.h"

namespace velmax {

namespace {

// Shows three buttons that set up, open and close a serial port, above a line of text with its
// state. The handlers act on the device and then rebuild the line from what the device itself
// reports, not from what was asked for. While no device is set they do nothing, and the line keeps
// its dashes.
QString ParityName(SerialParity parity) {
  switch (parity) {
    case SerialParity::None:
      return "无校验";
    case SerialParity::Odd:
      return "奇校验";
    case SerialParity::Even:
      return "偶校验";
    case SerialParity::Mark:
    case SerialParity::Space:
      break;
  }
  // Mark and Space have no name here, so the status line ends after the parity caption.
  return QString();
}

}  // namespace

SerialGroup::SerialGroup(Dialogs& dialogs, QWidget* parent_widget)
    : QObject(parent_widget), dialogs_(dialogs) {
  group_ = new QGroupBox("设置串口", parent_widget);
  group_->setObjectName("GroupBoxSerial");
  auto* settings = new QPushButton("设置串口", group_);
  settings->setObjectName("Button92");
  auto* open = new QPushButton("打开串口", group_);
  open->setObjectName("Button101");
  auto* close = new QPushButton("关闭串口", group_);
  close->setObjectName("Button102");
  label_port_ = new QLabel("------", group_);
  label_port_->setObjectName("LabelPort");
  label_port_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(settings);
  buttons->addWidget(open);
  buttons->addWidget(close);
  buttons->addStretch(1);
  auto* column = new QVBoxLayout(group_);
  column->addLayout(buttons);
  column->addWidget(label_port_);

  connect(settings, &QPushButton::clicked, this, &SerialGroup::Button92Click);
  connect(open, &QPushButton::clicked, this, &SerialGroup::Button101Click);
  connect(close, &QPushButton::clicked, this, &SerialGroup::Button102Click);
}

QString SerialGroup::PortStatusText(bool open, const std::string& port_name, std::uint32_t baud,
                                    SerialParity parity) {
  // An open /dev/ttyUSB0 at 115200 without parity reads "当前串口已打开:/dev/ttyUSB0 波特率: 115200   奇偶校验:
  // 无校验".
  return QString(open ? "当前串口已打开:" : "当前串口已关闭:") + QString::fromStdString(port_name) +
         " 波特率: " + QString::number(baud) + "   奇偶校验: " + ParityName(parity);
}

void SerialGroup::ShowPortStatus() {
  if (device_ == nullptr) return;
  label_port_->setText(
      PortStatusText(device_->Active(), device_->PortName(), device_->Baud(), device_->Parity()));
}

void SerialGroup::Button92Click() {
  if (device_ == nullptr) return;
  dialogs_.SerialSettings(group_->window(), *device_);
  // The dialog may have changed port, rate or parity, so the line is rebuilt whatever the user
  // chose.
  ShowPortStatus();
}

void SerialGroup::SetActive(bool active) {
  if (device_ == nullptr) return;
  try {
    device_->SetActive(active);
  } catch (const std::exception& error) {
    dialogs_.ShowMessage(group_->window(), QString::fromUtf8(error.what()));
  }
  ShowPortStatus();
}

void SerialGroup::Button101Click() { SetActive(true); }
void SerialGroup::Button102Click() { SetActive(false); }

}  // namespace velmax
