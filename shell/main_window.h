// SPDX-License-Identifier: GPL-3.0-or-later
// The main window TForm1: menu, tool bar, status bar and the four tabs, composed of the
// subsystem modules. Its creation reads the settings file and fills the controls (FormCreate);
// its close closes the serial port and saves the settings and the two script files.
#pragma once

#include <QMainWindow>
#include <QString>
#include <atomic>

#include "shell/control_snapshot.h"
#include "shell/engine_commands_relay.h"
#include "shell/settings_file.h"

class QComboBox;
class QTabWidget;
class QTimer;

namespace velmax {

class DioPanel;
class EngineCommands;
class LuaModule;
class OutputsModule;
class ReadoutPanel;
class ScopeModule;
class SerialDevice;
class SystemTab;
class TFormCalib;

// The settings record kept between start and close.
struct INI_PARAM_T {
  int CommInterface = 2;
  QString IPAddr = "192.168.1.211";
  int UDPPort = 30010;
  int SerialPortNo = 1;
  QString SerialPortPath;  // [Main] SerialPortPath: a chosen port path; empty: follows the number
};

struct Form1Options {
  SettingsFolders folders;
};

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(Form1Options options = {});
  ~TForm1() override;

  // The link exists once TFormTcp is created: what was posted during start-up goes to its
  // engine, and the serial port number read from the settings goes to its serial device.
  void AttachLink(EngineCommands& commands, SerialDevice& serial);
  void SetCalibWindow(TFormCalib* calib) { calib_ = calib; }

  ControlSnapshot& Inputs() { return inputs_; }
  EngineCommands& Commands() { return relay_; }
  const INI_PARAM_T& IniParam() const { return ini_param_; }
  const QString& SettingsFolder() const { return settings_folder_; }

  DioPanel& Dio() const { return *dio_; }
  ReadoutPanel& Readout() const { return *readout_; }
  LuaModule& Lua() const { return *lua_; }
  SystemTab& System() const { return *system_; }
  ScopeModule& Scope() const { return *scope_; }
  OutputsModule& Outputs() const { return *outputs_; }
  QTabWidget* PageControl() const { return page_control_; }
  TFormCalib* Calib() const { return calib_; }

  // TimerUpgrade: counts seconds while enabled (its Tag).
  QTimer* UpgradeTimer() const { return timer_upgrade_; }
  int UpgradeTimerCount() const { return upgrade_seconds_.load(); }
  void ResetUpgradeTimerCount() { upgrade_seconds_.store(0); }

  void Button20Click();  // "模拟量校准"
  bool FormCloseQuery();
  void FormClose();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenuAndBars();
  void BuildScopeTab(QWidget* tab);
  void FormCreate();
  void WireEngineInputs();
  int SerialPortNo() const;
  QString SerialPortPath() const;
  // Writes one file of the settings folder; on failure tries the fallback folder. Returns
  // the problem to report, empty when the file was written where it belongs.
  QString SaveSettingsFile(const QString& name, const QByteArray& bytes);

  Form1Options options_;
  QString settings_folder_;
  INI_PARAM_T ini_param_;
  ControlSnapshot inputs_;
  EngineCommandsRelay relay_;
  SerialDevice* serial_ = nullptr;
  TFormCalib* calib_ = nullptr;

  QTabWidget* page_control_ = nullptr;
  ScopeModule* scope_ = nullptr;
  OutputsModule* outputs_ = nullptr;
  DioPanel* dio_ = nullptr;
  ReadoutPanel* readout_ = nullptr;
  LuaModule* lua_ = nullptr;
  SystemTab* system_ = nullptr;
  QTimer* timer_upgrade_ = nullptr;
  std::atomic<int> upgrade_seconds_{0};
  bool closed_ = false;
};

}  // namespace velmax
