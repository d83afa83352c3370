// SPDX-License-Identifier: GPL-3.0-or-later
// Settings of a program window that is only looked at (screenshots, the start-up benchmark):
// a throwaway folder with USB selected and the port closed (or the network link to a virtual
// instrument on 127.0.0.1), the address 127.0.0.1 and the broadcast on loopback, so that
// nothing is ever sent off this machine; and the program started on them.
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <optional>

#include "platform/dialogs.h"
#include "platform/velmax_application.h"
#include "shell/program.h"

namespace velmax {

// Writes app.ini into `folder` and points `options` at it; false when the file cannot be written.
// A `sim_port` other than 0 selects the network link to the virtual instrument on that port of
// 127.0.0.1 instead of the closed USB port.
inline bool UseDemoSettings(const QString& folder, ProgramOptions& options,
                            std::uint16_t sim_port = 0) {
  QFile ini(folder + "/app.ini");
  if (!ini.open(QIODevice::WriteOnly)) return false;
  if (sim_port != 0) {
    ini.write("[Main]\nCommInterface=0\nIPAddr=127.0.0.1\nUDPPort=" + QByteArray::number(sim_port) +
              "\n");
  } else {
    ini.write("[Main]\nCommInterface=2\nIPAddr=127.0.0.1\n");
  }
  ini.close();
  options.form1.folders.preferred = folder;
  options.form1.folders.fallback = folder;
  options.form_tcp.link.broadcast_address = "127.255.255.255";
  return true;
}

// The program started on the demo settings in a folder of its own, its boxes shown by Qt's
// dialogs. Nothing starts when the settings cannot be written: Started() is false then.
class DemoProgram {
 public:
  explicit DemoProgram(VelmaxApplication& app, std::uint16_t sim_port = 0) {
    if (!UseDemoSettings(settings_.path(), options_, sim_port)) return;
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
  std::optional<Program> program_;  // destroyed first: the engine thread ends before the rest
};

}  // namespace velmax
