// SPDX-License-Identifier: GPL-3.0-or-later
// FormCreate and FormClose of the main window: the settings file app.ini and the two script
// files, read into the controls at start and written from them at close.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "lua/lua_module.h"
#include "maintenance/dotted_quad.h"
#include "maintenance/maintenance_module.h"
#include "outputs/outputs_module.h"
#include "scope/scope_module.h"
#include "shell/dialogs.h"
#include "shell/engine_bridge.h"
#include "shell/ini_file.h"
#include "shell/main_window.h"
#include "shell/system_tab.h"
#include "widgets/combo_index.h"

namespace velmax {

namespace {

const char* const kDefaultCommands[8] = {"test_gpio()",   "test_ledout()", "test_swd()",
                                         "test_analog()", "test_func5()",  "test_func6()",
                                         "test_func7()",  "test_func8()"};

QString DefaultCommand(int n) { return n <= 8 ? QString(kDefaultCommands[n - 1]) : QString(); }

// Where a settings file is read from: the settings folder, or, when the program had to move
// to the user's configuration folder and nothing is there yet, the file beside the executable.
QString ReadPath(const QString& folder, const SettingsFolders& folders, const QString& name) {
  const QString path = folder + '/' + name;
  if (QFile::exists(path)) return path;
  const QString preferred = PreferredFolder(folders) + '/' + name;
  return QFile::exists(preferred) ? preferred : path;
}

}  // namespace

void TForm1::FormCreate() {
  settings_folder_ = ChooseSettingsFolder(options_.folders);

  // 1-8: app.ini into the record and the Lua controls.
  IniFile ini(ReadPath(settings_folder_, options_.folders, kSettingsFileName));
  ini.Load();
  ini_param_.CommInterface = ini.ReadInteger("Main", "CommInterface", 2);
  if (ini_param_.CommInterface < 0 || ini_param_.CommInterface > 2) ini_param_.CommInterface = 2;
  ini_param_.IPAddr = ini.ReadString("Main", "IPAddr", "192.168.1.211");
  ini_param_.UDPPort = ini.ReadInteger("Main", "UDPPort", 30010);
  ini_param_.SerialPortNo = ini.ReadInteger("Main", "SerialPortNo", 1);
  ini_param_.SerialPortPath = ini.ReadString("Main", "SerialPortPath", "").trimmed();
  ini_param_.BroadcastAddr = ini.ReadString(
      "Main", "BroadcastAddr", QString::fromStdString(link_.Session().BroadcastAddress()));
  ini_param_.ManualUrl = ini.ReadString("Help", "ManualUrl", kDefaultManualUrl);
  ini_param_.SourceUrl = ini.ReadString("Help", "SourceUrl", kDefaultSourceUrl);
  lua_->FileName()->setText(ini.ReadString("Lua", "FileName1", ""));
  for (int n = 1; n <= LuaModule::kSlots; ++n) {
    lua_->Command(n)->setText(ini.ReadString("Lua", QString("LuaCmd%1").arg(n), DefaultCommand(n)));
  }
  for (int n = 1; n <= LuaModule::kSlots; ++n) {
    lua_->Note(n)->setText(ini.ReadString("Lua", QString("LuaNote%1").arg(n), DefaultCommand(n)));
  }
  lua_->Script(1)->setPlainText(UnescapeMultiLine(ini.ReadString("Lua", "LuaUser1", "")));
  lua_->Script(2)->setPlainText(UnescapeMultiLine(ini.ReadString("Lua", "LuaUser2", "")));
  lua_->WordWrap()->setChecked(ini.ReadInteger("Lua", "Wordwrap", 1) != 0);

  // 9: the script files replace what app.ini held.
  const char* const scripts[2] = {kScript1FileName, kScript2FileName};
  for (int i = 0; i < 2; ++i) {
    QFile file(ReadPath(settings_folder_, options_.folders, scripts[i]));
    if (file.open(QIODevice::ReadOnly))
      lua_->Script(i + 1)->setPlainText(ScriptFileText(file.readAll()));
  }

  // 10: address, link selection, serial port number.
  system_->InstrumentAddress()->setText(ini_param_.IPAddr);
  maintenance_->ApplySettings(
      {ini_param_.BroadcastAddr, ini_param_.ManualUrl, ini_param_.SourceUrl});
  DottedQuad broadcast{};
  if (ParseDottedQuad(ini_param_.BroadcastAddr.toStdString(), &broadcast)) {
    link_.Session().SetBroadcastAddress(ini_param_.BroadcastAddr.trimmed().toStdString());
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
}

void TForm1::FormClose() {
  IniFile ini(ReadPath(settings_folder_, options_.folders, kSettingsFileName));
  ini.Load();
  ini_param_.CommInterface = ComboItemIndex(system_->CommPort());
  ini_param_.SerialPortNo = SerialPortNo();
  ini_param_.IPAddr = system_->InstrumentAddress()->text();
  ini.WriteInteger("Main", "CommInterface", ini_param_.CommInterface);
  ini.WriteString("Main", "IPAddr", ini_param_.IPAddr);
  ini.WriteInteger("Main", "UDPPort", ini_param_.UDPPort);
  ini.WriteInteger("Main", "SerialPortNo", ini_param_.SerialPortNo);
  ini_param_.SerialPortPath = SerialPortPath();
  if (!ini_param_.SerialPortPath.isEmpty() || ini.HasKey("Main", "SerialPortPath")) {
    ini.WriteString("Main", "SerialPortPath", ini_param_.SerialPortPath);
  }
  const MaintenanceSettings maintenance = maintenance_->Settings();
  ini_param_.BroadcastAddr = maintenance.broadcast_address;
  ini.WriteString("Main", "BroadcastAddr", ini_param_.BroadcastAddr);
  ini.WriteString("Help", "ManualUrl", maintenance.manual_url);
  ini.WriteString("Help", "SourceUrl", maintenance.source_url);
  ini.WriteString("Lua", "FileName1", lua_->FileName()->text());
  for (int n = 1; n <= LuaModule::kSlots; ++n) {
    ini.WriteString("Lua", QString("LuaCmd%1").arg(n), lua_->Command(n)->text());
  }
  for (int n = 1; n <= LuaModule::kSlots; ++n) {
    ini.WriteString("Lua", QString("LuaNote%1").arg(n), lua_->Note(n)->text());
  }
  ini.WriteString("Lua", "LuaUser1", EscapeMultiLine(lua_->Script(1)->toPlainText()));
  ini.WriteString("Lua", "LuaUser2", EscapeMultiLine(lua_->Script(2)->toPlainText()));
  ini.WriteInteger("Lua", "Wordwrap", lua_->WordWrap()->isChecked() ? 1 : 0);

  // Each file on its own: one that fails neither stops the others nor damages the old file.
  QStringList problems;
  const QString ini_problem = SaveSettingsFile(kSettingsFileName, ini.Text().toUtf8());
  if (!ini_problem.isEmpty()) problems << ini_problem;
  for (int i = 1; i <= 2; ++i) {
    const QString problem = SaveSettingsFile(i == 1 ? kScript1FileName : kScript2FileName,
                                             ScriptFileBytes(lua_->Script(i)->toPlainText()));
    if (!problem.isEmpty()) problems << problem;
  }
  if (!problems.isEmpty()) dialogs_.ShowMessage(this, problems.join("\n\n"));
}

QString TForm1::SaveSettingsFile(const QString& name, const QByteArray& bytes) {
  try {
    WriteFileAtomically(settings_folder_ + '/' + name, bytes);
    return QString();
  } catch (const FileWriteError& error) {
    QString problem = QString("设置未能保存。") + QString::fromUtf8(error.what());
    const QString fallback = FallbackFolder(options_.folders);
    if (QDir(fallback).absolutePath() == QDir(settings_folder_).absolutePath()) return problem;
    try {
      QDir().mkpath(fallback);
      WriteFileAtomically(fallback + '/' + name, bytes);
      return problem + "\n已改存到：" + fallback + '/' + name;
    } catch (const FileWriteError& second) {
      return problem + "\n" + QString::fromUtf8(second.what());
    }
  }
}

}  // namespace velmax
