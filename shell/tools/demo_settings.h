// SPDX-License-Identifier: GPL-3.0-or-later
// Settings of a program window that is only looked at (screenshots, the start-up benchmark):
// a throwaway folder with USB selected and the port closed, the address 127.0.0.1 and the
// broadcast on loopback, so that nothing is ever sent off this machine.
#pragma once

#include <QFile>
#include <QString>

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

}  // namespace velmax
