// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/serial_group.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "link/serial_device.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "widgets/named.h"
#include "widgets/value_label.h"

namespace velmax {

namespace {

// Turns button clicks and device events into one status text, and device events also into lines
// for the log. Until AttachDevice has run, device_ is null and the button handlers return without
// effect. Clicks call the device directly and show its errors in a dialog, while events come
// through a listener and are queued to this object's thread. Both paths refresh the text through
// ShowPortStatus, which asks the device for its present state and keeps no copy. The device is not
// owned and must live as long as the group uses it.
QString ParityName(SerialParity parity) {
  switch (parity) {
    case SerialParity::None:
      return T("无校验");
    case SerialParity::Odd:
      return T("奇校验");
    case SerialParity::Even:
      return T("偶校验");
    // These two parities have no label, so the status text then ends right after its parity
    // caption.
    case SerialParity::Mark:
    case SerialParity::Space:
      break;
  }
  return QString();
}

}  // namespace

// The parent widget owns both this object and the group box, so neither is deleted here.
SerialGroup::SerialGroup(Dialogs& dialogs, QWidget* parent_widget)
    : QObject(parent_widget), dialogs_(dialogs) {
  group_ = new QGroupBox(T("设置串口"), parent_widget);
  group_->setObjectName("GroupBoxSerial");
  auto* settings = Named(new QPushButton(T("设置串口"), group_), "Button92");
  auto* open = Named(new QPushButton(T("打开串口"), group_), "Button101");
  auto* close = Named(new QPushButton(T("关闭串口"), group_), "Button102");
  label_port_ = Named(new ValueLabel(T("串口状态"), "------", group_), "LabelPort");
  label_port_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The dashes of the start say nothing by themselves: what comes in their place does.
  label_port_->setToolTip(T("打开或关闭串口后，这里显示串口、波特率和校验"));
  label_port_->setAccessibleDescription(label_port_->toolTip());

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

void SerialGroup::AttachDevice(SerialDevice& device) {
  device_ = &device;
  // The listener stays with the device, so it holds a guarded pointer that turns null when the
  // group is destroyed, not a bare this.
  QPointer<SerialGroup> self(this);
  device.SetListener([self](SerialEvent event, const std::string& port) {
    if (!self) return;
    const QString name = QString::fromStdString(port);  // or the reason
    // The listener may run on another thread, and widgets may only be touched on their own. The
    // event and the converted string are captured by value, because the call runs after the
    // listener has returned and its port reference may be gone.
    QMetaObject::invokeMethod(
        self.data(),
        [self, event, name] {
          if (!self) return;
          // The status is read when the queued call runs, so after several quick events it shows
          // the latest state, while each event still gets its own log line.
          self->ShowPortStatus();
          switch (event) {
            case SerialEvent::kLost:
              emit self->SystemLine(LostLine(name));
              break;
            case SerialEvent::kReopened:
              emit self->SystemLine(ReopenedLine(name));
              break;
            case SerialEvent::kReopenFailed:
              emit self->SystemLine(name);  // the reason, with its way out
              break;
            case SerialEvent::kWaiting:
              emit self->SystemLine(WaitingLine(name));
              break;
          }
        },
        Qt::QueuedConnection);
  });
}

QString SerialGroup::LostLine(const QString& port) {
  return T("串口已断开：") + port + T("，仪器重新接上后自动打开");
}

QString SerialGroup::ReopenedLine(const QString& port) { return T("串口已重新打开：") + port; }

QString SerialGroup::WaitingLine(const QString& port) {
  return T("串口未找到：") + port + T("，等待仪器接上后自动打开（“关闭串口”停止等待）");
}

QString SerialGroup::PortStatusText(bool open, const std::string& port_name, std::uint32_t baud,
                                    SerialParity parity) {
  return QString(open ? T("当前串口已打开:") : T("当前串口已关闭:")) +
         QString::fromStdString(port_name) + T(" 波特率: ") + QString::number(baud) +
         T("   奇偶校验: ") + ParityName(parity);
}

void SerialGroup::ShowPortStatus() {
  if (device_ == nullptr) return;
  label_port_->SetValue(
      PortStatusText(device_->Active(), device_->PortName(), device_->Baud(), device_->Parity()));
  emit PortStatusShown();
}

void SerialGroup::Button92Click() {
  if (device_ == nullptr) return;
  dialogs_.SerialSettings(group_->window(), *device_);
  ShowPortStatus();
}

// Opening and closing share one error path: an exception becomes a message box, its text read as
// UTF-8. The status is refreshed after the catch, so a failed attempt also shows the state the
// port is really in.
void SerialGroup::SetActive(bool active) {
  if (device_ == nullptr) return;
  try {
    // A missing device (the cable out) is waited for, as a port that vanished is.
    if (active) {
      device_->OpenOrWait();
    } else {
      device_->SetActive(false);
    }
  } catch (const std::exception& error) {
    dialogs_.ShowMessage(group_->window(), QString::fromUtf8(error.what()));
  }
  ShowPortStatus();
}

void SerialGroup::Button101Click() { SetActive(true); }
void SerialGroup::Button102Click() { SetActive(false); }

}  // namespace velmax
