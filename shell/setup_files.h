// SPDX-License-Identifier: GPL-3.0-or-later
// The setups of the "文件" menu: "打开" and "保存" (and the tool bar's two buttons) read and
// write a setup file of the scope's, the outputs', the display's and the sweep's choices; opening
// one sets the controls one by one through their own handlers, so the instrument receives what it
// would if they had been set by hand. "启动时恢复上次的设置" keeps the setup of each close beside
// app.ini and applies it at the next start.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "core/setup_file.h"
#include "platform/setup_runner.h"

class QWidget;

namespace velmax {

class AnalyzerModule;
class Dialogs;
class EngineCommands;
class OutputsModule;
class ScopeModule;

class SetupFiles : public QObject {
  Q_OBJECT

 public:
  // The file of the last setup, in the settings folder.
  static constexpr const char* kLastSetupFile = "last_setup.txt";

  // `link_sends` says whether the link can send now (see SetupRunner).
  SetupFiles(EngineCommands& engine, Dialogs& dialogs, ScopeModule& scope, OutputsModule& outputs,
             std::function<bool()> link_sends, QWidget* owner);
  // The network analyzer's sweep settings join the setup once its tab is built.
  void AddAnalyzer(AnalyzerModule* analyzer) { analyzer_ = analyzer; }

  SetupValues Current() const;
  // Applies every key of `setup` through the controls; a setup opened meanwhile replaces what
  // is still waiting.
  void Apply(const SetupValues& setup);
  bool Applying() const { return runner_->Running(); }

  void OpenSetup();  // "打开"
  void SaveSetup();  // "保存"

  // Reads `path` as a setup file; the message to show (naming the file, its line and key)
  // when it is not one, else empty.
  QString Read(const QString& path, SetupValues& setup) const;
  // Writes the current setup to `path`; the message to show when it fails, else empty.
  QString Write(const QString& path) const;

 private:
  Dialogs& dialogs_;
  ScopeModule& scope_;
  OutputsModule& outputs_;
  AnalyzerModule* analyzer_ = nullptr;
  QWidget* owner_;
  SetupRunner* runner_ = nullptr;
};

}  // namespace velmax
