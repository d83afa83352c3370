// SPDX-License-Identifier: GPL-3.0-or-later
// The network and maintenance groups of the "系统设置" tab: the device search and network
// settings ("以太网和WiFi搜索"), the firmware upgrade ("固件升级"), and the small functions
// beside them: clock synchronisation, processor reset and the two help pages. It sends through
// EngineCommands; what it needs of other parts of the window arrives as typed references (the
// engine's view of the controls, the serial device, the search table of the window's
// DeviceStatus) and what it changes elsewhere leaves as signals that the main window connects.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QWidget;

namespace velmax {

class ValueLabel;

class Dialogs;
class EngineCommands;
class EngineInputs;
class FirmwareUpgrade;
class NetworkSearch;
class SerialDevice;
struct DeviceStatus;

// The module's settings of app.ini.
struct MaintenanceSettings {
  QString broadcast_address = "255.255.255.255";  // [Main] BroadcastAddr
  QString manual_url;                             // [Help] ManualUrl
  QString source_url;                             // [Help] SourceUrl
};

// This project's own pages, the defaults of the two help addresses.
QString DefaultManualUrl();
QString DefaultSourceUrl();

class MaintenanceModule : public QObject {
  Q_OBJECT
 public:
  // Builds the controls under `parent` (the system-settings tab); the main window places the
  // two groups. `forget_devices` empties the reply decoder's table of instruments found.
  MaintenanceModule(EngineCommands& engine, Dialogs& dialogs, const EngineInputs& inputs,
                    SerialDevice& serial, std::function<void()> forget_devices, QWidget* parent);

  QWidget* UpgradeGroup() const;         // "固件升级"
  QWidget* SearchGroup() const;          // "以太网和WiFi搜索"
  QCheckBox* AutoUpgradeBox() const;     // CheckBoxAutoUpgrade
  ValueLabel* UpgradeLabel() const;      // LabelUpgrade
  ValueLabel* UpgradeTimeLabel() const;  // LabelUPDTime
  NetworkSearch& Search() const { return *search_; }
  FirmwareUpgrade& Upgrade() const { return *upgrade_; }

  void ApplySettings(const MaintenanceSettings& settings);
  MaintenanceSettings Settings() const;

  void ButtonSetClockClick();  // "同步时钟", on both tabs
  // The clock write was acknowledged: "写寄存器成功" beside the system tab's button too.
  void ShowClockConfirmed();
  ValueLabel* ClockResultLabel() const;  // LabelClockResult
  void Button106Click();                 // "复位CPU"
  void N9Click();                        // "操作说明"
  void N10Click();                       // "开源网址"
  // LabelUpgrade as the engine sets it (with the progress bar).
  void ShowUpgradeStage(const QString& text);
  // The reply decoder stored a search reply.
  void ShowSearchReply(const DeviceStatus& devices);

  // The host's local date and time read by the clock synchronisation; tests give a fixed one.
  void SetLocalTimeSource(std::function<QDateTime()> now) { local_time_ = std::move(now); }

 signals:
  void SystemLine(const QString& line);  // a line for Memo1
  void LuaLine(const QString& line);     // a line for MemoLuaOut
  void UpgradeFileChosen(const QString& path);
  void InstrumentAddressChosen(const QString& address);  // into EditQzIPAddr
  void BroadcastAddressChanged(const QString& address);  // the link's broadcast address
  void Notice(const QString& text);  // a line for the status bar, shown for a few seconds

 private:
  EngineCommands& engine_;
  Dialogs& dialogs_;
  NetworkSearch* search_;
  FirmwareUpgrade* upgrade_;
  QString manual_url_ = DefaultManualUrl();
  QString source_url_ = DefaultSourceUrl();
  std::function<QDateTime()> local_time_;
};

}  // namespace velmax
