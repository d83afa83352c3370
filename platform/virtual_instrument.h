// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual instrument norvane-sim as a child of Velmax, for a first try without hardware:
// started on a free loopback UDP port (never any other address), its port read from what it
// prints, and stopped when this object goes (the main window's close).
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <cstdint>

#include "platform/translation.h"

namespace velmax {

class VirtualInstrument : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kAddress = "127.0.0.1";

  explicit VirtualInstrument(QObject* parent = nullptr);
  ~VirtualInstrument() override;

  // The installed program: beside the executable, else on PATH; empty when there is none.
  static QString FindProgram();
  // The program Start runs; FindProgram() unless set (tests give the built one).
  void SetProgram(const QString& path) { program_ = path; }

  // Starts it (once; a running one stays), sending Lua prints to `print_port` on loopback.
  // Ready follows with its port, or Failed with the reason; Failed also tells when it ends
  // without being stopped.
  void Start(std::uint16_t print_port);
  void Stop();
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  std::uint16_t Port() const { return port_; }               // 0 until ready
  qint64 ProcessId() const { return process_.processId(); }  // 0 when not running

  // Whether the system has a USB serial port (an instrument may be there).
  static bool UsbSerialPortPresent();

  static QString MissingText() { return T("找不到虚拟仪器 norvane-sim（应在本程序旁或 PATH 中）"); }

 signals:
  void Ready(std::uint16_t port);
  void Failed(const QString& reason);

 private:
  void ReadOutput();
  void Finished();

  QString program_;
  QProcess process_;
  QByteArray output_;  // what it printed, up to its ready line
  std::uint16_t port_ = 0;
  bool ready_ = false;
  bool stopping_ = false;  // Stop() is ending it: its end is no failure
};

}  // namespace velmax
