// SPDX-License-Identifier: GPL-3.0-or-later
// The "系统设置" tab: the communication interface group (link selection, instrument address and
// UDP port), the serial-port group and the log Memo1 with its "清屏". The maintenance groups
// (firmware upgrade, network search) are placed into the two columns by the main window. It
// sends nothing itself: the link selection, address and port are the engine's inputs, which
// the main window keeps current.
#pragma once

#include <QObject>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

namespace velmax {

class Dialogs;
class SerialGroup;

class SystemTab : public QObject {
  Q_OBJECT
 public:
  // Builds the groups under `tab` and lays them out on it.
  SystemTab(Dialogs& dialogs, QWidget* tab);

  // Memo1 keeps the newest lines: a flood of logged replies leaves a few megabytes at most.
  static constexpr int kLogLines = 10000;

  QComboBox* CommPort() const { return comm_port_; }         // ComboBoxCommPort
  QLineEdit* InstrumentAddress() const { return ip_addr_; }  // EditQzIPAddr
  QLineEdit* ScanPort() const { return scan_port_; }         // EditScanPort
  SerialGroup& Serial() const { return *serial_; }
  QPlainTextEdit* Log() const { return memo1_; }  // Memo1

  // Room for the groups of other modules: left under the serial group, right above Memo1.
  void AddLeftGroup(QWidget* group);
  void AddRightGroup(QWidget* group);

  void AddLine(const QString& line);  // a new last line of Memo1
  void Button107Click();              // "清屏"

 private:
  QComboBox* comm_port_;
  QLineEdit* ip_addr_;
  QLineEdit* scan_port_;
  SerialGroup* serial_;
  QPlainTextEdit* memo1_;
  QVBoxLayout* left_;
  QVBoxLayout* right_;
};

}  // namespace velmax
