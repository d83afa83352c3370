// SPDX-License-Identifier: GPL-3.0-or-later
// Settings of a program window that is only looked at (screenshots, the start-up benchmark):
// a throwaway folder with USB selected and the port closed, the address 127.0.0.1 and the
// broadcast on loopback, so that nothing is ever sent off this machine; and the whole program
// started on them.
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <optional>

#include "platform/dialogs.h"
#include "platform/velmax_application.h"
#include "shell/program.h"

namespace velmax {

// Writes app.ini into `folder` and points `options` at it; false when the file cannot be written.
inline bool UseDemoSettings(const QString& folder, ProgramOptions& options) {
  QFile ini(folder + "/app.ini");
  if (!ini.open(QIODevice::WriteOnly)) return false;
  ini.write("[Main]\nCommInterface=2\nIPAddr=127.0.0.1\n");
  ini.close();
  options.form1.folders.preferred = folder;
  options.form1.folders.fallback = folder;
  options.form_tcp.link.broadcast_address = "127.255.255.255";
  return true;
}

// The program on demo settings in a folder of its own, with the real dialogs, its engine
// thread started; Started() is false when the settings could not be written.
class DemoProgram {
 public:
  explicit DemoProgram(VelmaxApplication& app) {
    if (!UseDemoSettings(settings_.path(), options_)) return;
    app.SetDialogs(&dialogs_);
    program_.emplace(dialogs_, options_);
    program_->Start();
  }
  bool Started() const { return program_.has_value(); }
  TForm1& Form1() { return program_->Form1(); }

 private:
  QTemporaryDir settings_;
  ProgramOptions options_;
  QtDialogs dialogs_;
  std::optional<Program> program_;
};

}  // namespace velmax
