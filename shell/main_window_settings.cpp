// SPDX-License-Identifier: GPL-3.0-or-later
// FormCreate and FormClose of the main window: the settings file app.ini and the two script
// files, read into the controls at start and written from them at close.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <iostream>

#include "core/dotted_quad.h"
#include "lua/lua_module.h"
#include "lua/lua_settings.h"
#include "maintenance/broadcast_addresses.h"
#include "maintenance/maintenance_module.h"
#include "outputs/outputs_module.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "platform/virtual_instrument.h"
#include "readouts/readout_logger.h"
#include "scope/capture_recording.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"
#include "shell/engine_bridge.h"
#include "shell/main_window.h"
#include "shell/setup_files.h"
#include "system/system_tab.h"
#include "widgets/combo_index.h"
#include "widgets/stored_text.h"

namespace velmax {

void TForm1::FormCreate() {
  const QString already_running = settings_.Open(options_.folders);
  if (!already_running.isEmpty()) {
    // Shown once the message loop runs, and not at all when a signal closed the window
    // before then: nobody may be there to answer it.
    QTimer::singleShot(0, this, [this, already_running] {
      if (!closed_) dialogs_.ShowMessage(this, already_running);
    });
  }

  // 1-8: app.ini into the record and the Lua tab's settings.
  const IniFile ini = settings_.LoadIni();
  ini_param_ = ReadIniParam(ini);
  if (ini_param_.CommInterface < 0 || ini_param_.CommInterface > 2) ini_param_.CommInterface = 2;
  LuaSettings lua_settings = ReadLuaSettings(ini);
  // The window's size and place at the last close; placed once the window is built.
  window_geometry_.geometry = QRect(ini_param_.WindowLeft, ini_param_.WindowTop,
                                    ini_param_.WindowWidth, ini_param_.WindowHeight);
  window_geometry_.maximized = ini_param_.WindowMaximized != 0;

  // 9: the script files replace what app.ini held.
  for (int n = 1; n <= 2; ++n) {
    if (const auto text = settings_.LoadScript(n)) {
      lua_settings.scripts[static_cast<std::size_t>(n - 1)] = *text;
    }
  }
  lua_->ApplySettings(lua_settings);

  // 10: address and port, link selection, serial port number. The port box starts with the
  // stored port, so an instrument on another port is found without typing it at every start.
  SetStoredText(system_->InstrumentAddress(), ini_param_.IPAddr);
  SetStoredText(system_->ScanPort(), QString::number(ini_param_.UDPPort));
  // The broadcast address: the stored one, else the link's own (255.255.255.255 in the
  // program); the link takes it only when it is an address.
  const QString broadcast = ini_param_.BroadcastAddr.trimmed().isEmpty()
                                ? QString::fromStdString(link_.Session().BroadcastAddress())
                                : ini_param_.BroadcastAddr.trimmed();
  maintenance_->ApplySettings({broadcast, ini_param_.ManualUrl, ini_param_.SourceUrl});
  DottedQuad broadcast_bytes{};
  if (ParseDottedQuad(broadcast.toStdString(), &broadcast_bytes)) {
    link_.Session().SetBroadcastAddress(broadcast.toStdString());
  }
  SetComboItemIndex(system_->CommPort(), ini_param_.CommInterface);
  link_.Serial().SetPortNo(ini_param_.SerialPortNo);
  if (!ini_param_.SerialPortPath.isEmpty()) {
    link_.Serial().SetPortName(ini_param_.SerialPortPath.toStdString());
  }

  // 11-13: display, generator and the first range selection; the engine thread is not
  // running yet, so the last of these posts waits in PendingCommand.
  scope_->SetStartupHeightState();
  outputs_->SetUpGeneratorForVoltage();
  scope_->LoadStartupTraces();
  scope_->SelectFirstRanges();
  RestoreLastSetup(ini);
  ReadReadoutLogSettings(ini);
  ReadRecordingSettings(ini);
}

namespace {
constexpr const char* kSetupSection = "Setup";
constexpr const char* kRestoreKey = "RestoreAtStart";
}  // namespace

// With "启动时恢复上次的设置" ticked, the setup kept at the last close is applied once the
// start-up's own writes have gone: the runner waits for the engine, which runs only later.
void TForm1::RestoreLastSetup(const IniFile& ini) {
  restore_setup_->setChecked(ini.ReadInteger(kSetupSection, kRestoreKey, 0) != 0);
  if (!restore_setup_->isChecked()) return;
  const QString path = QDir(settings_.Folder()).filePath(SetupFiles::kLastSetupFile);
  if (!QFile::exists(path)) return;
  SetupValues setup;
  const QString wrong = setup_files_->Read(path, setup);
  if (wrong.isEmpty()) {
    setup_files_->Apply(setup);
    return;
  }
  QTimer::singleShot(0, this, [this, wrong] {
    if (!closed_ && !unattended_close_) dialogs_.ShowMessage(this, wrong);
  });
}

namespace {
constexpr const char* kReadoutLogSection = "ReadoutLog";
constexpr const char* kLinesPerSecondKey = "LinesPerSecond";
constexpr const char* kFileLimitKey = "FileLimitMB";
}  // namespace

// The readout log's rate and bound; a box past its range takes the nearest end.
void TForm1::ReadReadoutLogSettings(const IniFile& ini) {
  const ReadoutLogSettings defaults;
  readout_log_->ApplySettings(
      {ini.ReadInteger(kReadoutLogSection, kLinesPerSecondKey, defaults.lines_per_second),
       ini.ReadInteger(kReadoutLogSection, kFileLimitKey, defaults.file_limit_mb)});
}

// Written once they differ from the defaults or were in the file: a file that never had
// them stays as it was.
void TForm1::WriteReadoutLogSettings(IniFile& ini) const {
  const ReadoutLogSettings now = readout_log_->Settings();
  const ReadoutLogSettings defaults;
  if (now.lines_per_second != defaults.lines_per_second ||
      ini.HasKey(kReadoutLogSection, kLinesPerSecondKey)) {
    ini.WriteInteger(kReadoutLogSection, kLinesPerSecondKey, now.lines_per_second);
  }
  if (now.file_limit_mb != defaults.file_limit_mb ||
      ini.HasKey(kReadoutLogSection, kFileLimitKey)) {
    ini.WriteInteger(kReadoutLogSection, kFileLimitKey, now.file_limit_mb);
  }
}

namespace {
constexpr const char* kRecordingSection = "Recording";
constexpr const char* kSecondsKey = "LimitSeconds";
constexpr const char* kCapturesKey = "LimitCaptures";
constexpr const char* kSizeKey = "LimitSizeMB";
}  // namespace

// The recording's limits; a box past its range takes the nearest end, 0 is off.
void TForm1::ReadRecordingSettings(const IniFile& ini) {
  const RecordingLimitSettings off;
  Captures().Recording().ApplySettings(
      {ini.ReadInteger(kRecordingSection, kSecondsKey, off.seconds),
       ini.ReadInteger(kRecordingSection, kCapturesKey, off.captures),
       ini.ReadInteger(kRecordingSection, kSizeKey, off.megabytes)});
}

// Each written once it is set or was in the file, as the readout log's.
void TForm1::WriteRecordingSettings(IniFile& ini) const {
  const RecordingLimitSettings now = Captures().Recording().Settings();
  const std::pair<const char*, int> keys[] = {
      {kSecondsKey, now.seconds}, {kCapturesKey, now.captures}, {kSizeKey, now.megabytes}};
  for (const auto& [key, value] : keys) {
    if (value != 0 || ini.HasKey(kRecordingSection, key)) {
      ini.WriteInteger(kRecordingSection, key, value);
    }
  }
}

// The choice is written once it was ever ticked, and the setup kept while it is.
void TForm1::KeepLastSetup(IniFile& ini) {
  const bool restore = restore_setup_->isChecked();
  if (restore || ini.HasKey(kSetupSection, kRestoreKey)) {
    ini.WriteInteger(kSetupSection, kRestoreKey, restore ? 1 : 0);
  }
  // A second instance writes no settings, and so no setup either.
  if (!restore || !settings_.OwnsSettings()) return;
  const QString failed =
      setup_files_->Write(QDir(settings_.Folder()).filePath(SetupFiles::kLastSetupFile));
  if (failed.isEmpty()) return;
  if (unattended_close_) {
    std::cerr << failed.toStdString() << std::endl;
  } else {
    dialogs_.ShowMessage(this, failed);
  }
}

void TForm1::FormClose() {
  IniFile ini = settings_.LoadIni();
  LinkChoice link{ComboItemIndex(system_->CommPort()), system_->InstrumentAddress()->text(),
                  system_->ScanPort()->text()};
  // Still on the virtual instrument of this run, whose port closes with it: the user's own
  // link is kept instead.
  if (link_before_sim_ && link.interface_index == 0 &&
      link.address == QLatin1String(VirtualInstrument::kAddress) && link.port == sim_port_) {
    link = *link_before_sim_;
  }
  ini_param_.CommInterface = link.interface_index;
  ini_param_.SerialPortNo = SerialPortNo();
  ini_param_.IPAddr = link.address;
  try {
    ini_param_.UDPPort = StrToInt(link.port);
  } catch (const ConversionError&) {
    // Not a port: the stored one stays.
  }
  // A broadcast address other than the program's own is kept; files without one stay so.
  const QString broadcast = maintenance_->Settings().broadcast_address;
  if (!ini_param_.BroadcastAddr.isEmpty() || broadcast != kLimitedBroadcast) {
    ini_param_.BroadcastAddr = broadcast;
  }
  ini_param_.SerialPortPath = SerialPortPath();
  if (!chosen_language_.isEmpty()) ini_param_.Language = chosen_language_;
  const WindowGeometry window = CurrentWindowGeometry();
  ini_param_.WindowLeft = window.geometry.left();
  ini_param_.WindowTop = window.geometry.top();
  ini_param_.WindowWidth = window.geometry.width();
  ini_param_.WindowHeight = window.geometry.height();
  ini_param_.WindowMaximized = window.maximized ? 1 : 0;
  WriteIniParam(ini, ini_param_);
  const LuaSettings lua_settings = lua_->Settings();
  WriteLuaSettings(ini, lua_settings);
  KeepLastSetup(ini);
  WriteReadoutLogSettings(ini);
  WriteRecordingSettings(ini);

  const QStringList problems =
      settings_.Save(ini, lua_settings.scripts[0], lua_settings.scripts[1]);
  save_failed_ = !problems.isEmpty();
  if (problems.isEmpty()) return;
  if (unattended_close_) {
    std::cerr << problems.join("\n\n").toStdString() << std::endl;
  } else {
    dialogs_.ShowMessage(this, problems.join("\n\n"));
  }
}

int TForm1::CloseUnattended() {
  unattended_close_ = true;
  close();
  return save_failed_ ? 1 : 0;
}

}  // namespace velmax
