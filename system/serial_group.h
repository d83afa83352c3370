// SPDX-License-Identifier: GPL-3.0-or-later
// The serial-port group of the system-settings tab: "设置串口", "打开串口", "关闭串口" and the
// status line LabelPort. The device itself belongs to the link and is attached once it exists.
// When the port vanishes or comes back (the device tells, usually on the engine thread), the
// status line follows at once and one line says so in Memo1 (the SystemLine signal).
#pragma once

#include <QObject>
#include <cstdint>
#include <string>

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace velmax {

class ValueLabel;

class Dialogs;
class SerialDevice;
enum class SerialParity;

class SerialGroup : public QObject {
  Q_OBJECT
 public:
  SerialGroup(Dialogs& dialogs, QWidget* parent_widget);

  QGroupBox* Group() const { return group_; }
  void AttachDevice(SerialDevice& device);

  void Button92Click();   // "设置串口"
  void Button101Click();  // "打开串口"
  void Button102Click();  // "关闭串口"
  void ShowPortStatus();

  static QString PortStatusText(bool open, const std::string& port_name, std::uint32_t baud,
                                SerialParity parity);
  static QString LostLine(const QString& port);
  static QString ReopenedLine(const QString& port);
  static QString WaitingLine(const QString& port);

 signals:
  // A line for the system log Memo1.
  void SystemLine(const QString& text);

 private:
  void SetActive(bool active);

  Dialogs& dialogs_;
  SerialDevice* device_ = nullptr;
  QGroupBox* group_;
  ValueLabel* label_port_;
};

}  // namespace velmax
