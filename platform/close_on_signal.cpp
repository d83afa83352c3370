// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/close_on_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>

namespace velmax {

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler can reach nothing but a global; it holds only the pipe's write end.
std::atomic<int> signal_pipe_write{-1};

extern "C" void WriteSignalByte(int) {
  const int fd = signal_pipe_write.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
}

void SetHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) ::sigaction(number, &action, nullptr);
}

}  // namespace

CloseOnSignal::CloseOnSignal(QObject* parent) : QObject(parent) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signal_pipe_write.store(pipe_[1]);
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CloseOnSignal::OnSignal);
  SetHandler(WriteSignalByte);
}

CloseOnSignal::~CloseOnSignal() {
  if (pipe_[0] < 0) return;
  SetHandler(SIG_DFL);
  signal_pipe_write.store(-1);
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void CloseOnSignal::OnSignal() {
  char bytes[16];
  while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
  }
  // Modal boxes first, innermost first; one that refuses to close is left after a few tries.
  for (int tries = 0; tries < 16; ++tries) {
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (modal == nullptr) break;
    modal->close();
    if (modal && modal->isVisible()) break;
  }
  emit Received();
}

}  // namespace velmax
