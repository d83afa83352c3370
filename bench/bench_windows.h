// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks that run the real windows share: dialogs that answer nothing, an
// app.ini in a folder of the run's own that points the link at 127.0.0.1, the program's
// options for that folder (broadcasts to 127.255.255.255), and a wait in the event loop.
#pragma once

#include <QEventLoop>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

#include "platform/dialogs.h"
#include "shell/program.h"

namespace velmax::bench {

class SilentDialogs : public Dialogs {
 public:
  void ShowMessage(QWidget*, const QString&) override {}
  void ShowException(QWidget*, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&) override { return false; }
  QString OpenFileName(QWidget*, const QString&) override { return {}; }
  void SerialSettings(QWidget*, SerialDevice&) override {}
  void OpenUrl(const QString&) override {}
};

// `comm_interface` is the ComboBoxCommPort item: 0 the network, 2 USB.
inline void WriteIni(const QTemporaryDir& folder, int comm_interface) {
  std::ofstream ini((folder.path() + "/app.ini").toStdString());
  ini << "[Main]\nCommInterface=" << comm_interface << "\nIPAddr=127.0.0.1\n";
}

inline ProgramOptions Options(const QTemporaryDir& folder) {
  ProgramOptions options;
  options.form1.folders.preferred = folder.path();
  options.form1.folders.fallback = folder.path();
  options.form_tcp.link.broadcast_address = "127.255.255.255";
  return options;
}

// Runs the event loop for `ms`, sleeping in it as the program does.
inline void Pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace velmax::bench
