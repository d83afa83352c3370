// SPDX-License-Identifier: GPL-3.0-or-later
// The main window TForm1: menu, tool bar, status bar and the tabs, composed of the
// subsystem modules. It is built on the link TFormTcp, which exists first: every module gets
// the EngineCommands it posts through, and the main window connects what the engine shows to
// the modules and keeps the engine's view of the controls (ControlSnapshot) current. Its
// creation reads the settings file and fills the controls (FormCreate); its close closes the
// serial port and saves the settings and the two script files.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

#include "platform/settings_file.h"
#include "platform/translation.h"
#include "shell/control_snapshot.h"

class QAction;
class QMenu;
class QStatusBar;
class QComboBox;
class QLabel;
class QTabWidget;
class QTimer;
class IniFile;

namespace velmax {

class AnalyzerModule;
class CaptureTools;
class Dialogs;
class DioPanel;
class EngineCommands;
class LuaModule;
class MaintenanceModule;
class OutputsModule;
class ReadoutLogger;
class ReadoutPanel;
class ScopeModule;
class SetupFiles;
class SystemTab;
class TFormCalib;
class TFormTcp;
class StatusNotice;
class VirtualInstrument;

struct Form1Options {
  SettingsFolders folders;
};

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // `link` is made first and started after the windows; `dialogs` shows every box.
  TForm1(TFormTcp& link, Dialogs& dialogs, Form1Options options = {});
  ~TForm1() override;

  // The calibration window, made after the main window (and owned by it): "模拟量校准"
  // shows it.
  void SetCalibWindow(TFormCalib* calib) { calib_ = calib; }

  ControlSnapshot& Inputs();
  EngineCommands& Commands();
  const INI_PARAM_T& IniParam() const { return ini_param_; }
  const QString& SettingsFolder() const { return settings_.Folder(); }

  DioPanel& Dio() const { return *dio_; }
  ReadoutPanel& Readout() const { return *readout_; }
  ReadoutLogger& ReadoutLog() const { return *readout_log_; }
  CaptureTools& Captures() const;
  LuaModule& Lua() const { return *lua_; }
  SystemTab& System() const { return *system_; }
  ScopeModule& Scope() const { return *scope_; }
  OutputsModule& Outputs() const { return *outputs_; }
  AnalyzerModule& Analyzer() const { return *analyzer_; }
  MaintenanceModule& Maintenance() const { return *maintenance_; }
  SetupFiles& Setups() const { return *setup_files_; }
  QTabWidget* PageControl() const { return page_control_; }
  StatusNotice& Notice() const { return *notice_; }
  VirtualInstrument& Sim() const { return *sim_; }
  QAction* ConnectSimAction() const { return help_sim_; }  // NConnectSim

  // "帮助 → 连接虚拟仪器": starts norvane-sim on loopback and points the link at it.
  void ConnectVirtualInstrument();
  static QString SimConnectedText(std::uint16_t port) {
    return T("已连接虚拟仪器 127.0.0.1:%1 (UDP)").arg(port);
  }
  static QString NoUsbHintText() { return T("未找到USB串口：可用 帮助 → 连接虚拟仪器"); }
  // Acquisition started while the USB port is closed: the block went nowhere.
  static QString LinkClosedAtStartText() {
    return T("链路未打开，采集命令未发出：请在“系统设置”打开串口，或用 帮助 → 连接虚拟仪器");
  }

  // TimerUpgrade: counts seconds while enabled (its Tag), enabled from the start. The count
  // is read off a monotonic clock, so nothing ticks while no upgrade runs.
  bool UpgradeTimerEnabled() const;
  int UpgradeTimerCount() const;
  void ResetUpgradeTimerCount();

  void Button20Click();  // "模拟量校准"
  bool FormCloseQuery();
  void FormClose();
  // The close that SIGTERM, SIGINT and SIGHUP ask for: nobody is there to answer a box, so a
  // save that fails is reported on standard error. Returns the exit code: 1 when it failed.
  int CloseUnattended();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Tab and Shift+Tab go once round the window in screen order, the tab bar included.
  bool focusNextPrevChild(bool next) override;

 private:
  // The size and place kept in app.ini's [Window] section.
  struct WindowGeometry {
    QRect geometry;  // top left of the frame, inner size; empty when none was kept
    bool maximized = false;
  };

  QWidget* AddTab(const char* name, const QString& caption);
  void BuildMenuAndBars();
  void BuildLanguageMenu(QMenu* help_menu);  // "语言 / Language" of the help menu
  void ChooseLanguage(Language language);
  void WireFileMenu();
  void RestoreLastSetup(const IniFile& ini);
  void KeepLastSetup(IniFile& ini);
  void ReadReadoutLogSettings(const IniFile& ini);
  void WriteReadoutLogSettings(IniFile& ini) const;
  void ReadRecordingSettings(const IniFile& ini);
  void WriteRecordingSettings(IniFile& ini) const;
  void BuildShortcuts();
  void StartLinkStateLine();
  void ShowLinkState();
  void ShowNoUsbHint();
  void PointLinkAtSim(std::uint16_t port);
  void PlaceWindow();
  WindowGeometry CurrentWindowGeometry() const;
  void BuildScopeTab(QWidget* tab);
  void BuildAnalyzerTab(QWidget* tab);
  void FormCreate();
  void WireEngineInputs();
  void WireEngineOutputs();
  int SerialPortNo() const;
  QString SerialPortPath() const;

  TFormTcp& link_;
  Dialogs& dialogs_;
  Form1Options options_;
  SettingsFiles settings_;
  INI_PARAM_T ini_param_;
  bool unattended_close_ = false;
  bool save_failed_ = false;
  TFormCalib* calib_ = nullptr;

  QTabWidget* page_control_ = nullptr;
  ScopeModule* scope_ = nullptr;
  OutputsModule* outputs_ = nullptr;
  AnalyzerModule* analyzer_ = nullptr;
  DioPanel* dio_ = nullptr;
  ReadoutPanel* readout_ = nullptr;
  ReadoutLogger* readout_log_ = nullptr;
  LuaModule* lua_ = nullptr;
  SystemTab* system_ = nullptr;
  MaintenanceModule* maintenance_ = nullptr;
  SetupFiles* setup_files_ = nullptr;
  QAction* file_open_ = nullptr;      // N2 "打开"
  QAction* file_save_ = nullptr;      // N3 "保存"
  QAction* open_capture_ = nullptr;   // N4 "打开波形"
  QAction* restore_setup_ = nullptr;  // N5 "启动时恢复上次的设置"
  QAction* tool_open_ = nullptr;      // ToolButton1
  QAction* tool_save_ = nullptr;      // ToolButton2
  QAction* help_manual_ = nullptr;    // N9
  QAction* help_source_ = nullptr;    // N10
  QString chosen_language_;           // [Main] Language once chosen in the help menu
  QAction* help_sim_ = nullptr;       // NConnectSim
  StatusNotice* notice_ = nullptr;    // StatusNotice, at the right of the status bar
  VirtualInstrument* sim_ = nullptr;
  // The link the user had chosen before "连接虚拟仪器" pointed it at the virtual instrument's
  // port, which dies with this run: saved in its place at close while the link still points
  // there, so that the next start finds the user's own link again.
  struct LinkChoice {
    int interface_index = 0;
    QString address;
    QString port;
  };
  std::optional<LinkChoice> link_before_sim_;
  QString sim_port_;                 // the virtual instrument's port as the port box shows it
  bool usb_serial_present_ = false;  // looked up once at start
  QLabel* link_state_ = nullptr;     // after "联机状态："
  WindowGeometry window_geometry_;
  bool closed_ = false;
};

}  // namespace velmax
