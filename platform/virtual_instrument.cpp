// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/virtual_instrument.h"

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <csignal>

#include "platform/translation.h"

namespace velmax {
namespace {

// Runs the simulator as a child process and turns its output and its end into the signals Ready
// and Failed. Start launches it with UDP port 0, ReadOutput gathers what it prints until the real
// port can be read, and Finished reports an end that nobody asked for. The flags ready_ and
// stopping_ tie these together: the first separates a failed start from a later exit, the second
// keeps Finished silent while Stop waits.
constexpr const char* kProgramName = "norvane-sim";
constexpr int kStopWaitMs = 3000;
// What it prints once it serves, and its address before that.
constexpr const char* kReadyLine = "norvane-sim: ready";
constexpr const char* kUdpLine = "norvane-sim: udp 127.0.0.1:";

}  // namespace

VirtualInstrument::VirtualInstrument(QObject* parent) : QObject(parent), program_(FindProgram()) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Should Velmax end without closing (a crash, SIGKILL), the program ends with it.
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  connect(&process_, &QProcess::readyReadStandardOutput, this, &VirtualInstrument::ReadOutput);
  connect(&process_, &QProcess::finished, this, &VirtualInstrument::Finished);
  // QProcess does not emit finished for a program that could not be started, so that case is
  // reported here. A crash does emit finished and is left to Finished, otherwise it would be told
  // twice.
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) emit Failed(process_.errorString());
  });
}

VirtualInstrument::~VirtualInstrument() {
  // Signals to a half-destroyed owner would be wrong now.
  process_.disconnect(this);
  Stop();
}

QString VirtualInstrument::FindProgram() {
  const QString beside = QCoreApplication::applicationDirPath() + '/' + kProgramName;
  const QFileInfo file(beside);
  if (file.isFile() && file.isExecutable()) return beside;
  return QStandardPaths::findExecutable(kProgramName);
}

bool VirtualInstrument::UsbSerialPortPresent() {
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    // The name test catches ports for which the system gives no vendor identifier.
    const QString name = info.portName();
    if (info.hasVendorIdentifier() || name.startsWith(QStringLiteral("ttyACM")) ||
        name.startsWith(QStringLiteral("ttyUSB"))) {
      return true;
    }
  }
  return false;
}

void VirtualInstrument::Start(std::uint16_t print_port) {
  // Running() is also true while the process is still starting. A second call then emits nothing
  // itself, since Ready follows from ReadOutput, and its print_port is not used.
  if (Running()) {
    if (ready_) emit Ready(port_);
    return;
  }
  if (program_.isEmpty()) {
    emit Failed(MissingText());
    return;
  }
  output_.clear();
  port_ = 0;
  ready_ = false;
  stopping_ = false;
  // Port 0: the system picks a free one, which the program prints.
  process_.start(program_, {QStringLiteral("--udp"), QString::fromLatin1(kAddress) + ":0",
                            QStringLiteral("--print-port"), QString::number(print_port)});
}

void VirtualInstrument::Stop() {
  if (!Running()) return;
  stopping_ = true;
  process_.terminate();
  // waitForFinished delivers finished from inside this call, so stopping_ has to be set before and
  // cleared only after. The caller is blocked meanwhile, for up to 3 s here and 3 s more after
  // kill.
  if (!process_.waitForFinished(kStopWaitMs)) {
    process_.kill();
    process_.waitForFinished(kStopWaitMs);
  }
  stopping_ = false;
}

void VirtualInstrument::ReadOutput() {
  const QByteArray chunk = process_.readAllStandardOutput();
  if (ready_) return;  // later lines (faults, exchanges) are not ours to show
  // Output arrives in arbitrary pieces, so a line may be split between two calls. Parsing waits
  // until both the address and the ready line have been collected.
  output_ += chunk;
  const int udp = output_.indexOf(kUdpLine);
  if (udp < 0 || !output_.contains(kReadyLine)) return;
  const int from = udp + static_cast<int>(qstrlen(kUdpLine));
  int to = from;
  while (to < output_.size() && output_[to] >= '0' && output_[to] <= '9') ++to;
  const int port = output_.mid(from, to - from).toInt();
  output_.clear();
  if (port <= 0 || port > 65535) {
    emit Failed(T("虚拟仪器没有给出端口"));
    return;
  }
  port_ = static_cast<std::uint16_t>(port);
  ready_ = true;
  emit Ready(port_);
}

void VirtualInstrument::Finished() {
  // Kept before the reset because the message depends on it. The reset comes before the stopping_
  // test so that Port() is 0 after a requested stop too.
  const bool was_ready = ready_;
  ready_ = false;
  port_ = 0;
  if (stopping_) return;  // asked for, nothing to tell
  emit Failed(was_ready ? T("虚拟仪器已退出（退出码 %1）").arg(process_.exitCode())
                        : T("虚拟仪器启动失败（退出码 %1）").arg(process_.exitCode()));
}

}  // namespace velmax
