// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/close_on_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <atomic>

namespace velmax {

namespace {

// A signal handler can reach nothing but a global; it holds only the pipe's write end.
std::atomic<int> signal_pipe_write{-1};

// Runs in signal context, where little more than an atomic load and write() is allowed. The pipe
// does not block, so a full one just loses the byte; those already in it still wake the notifier.
extern "C" void WriteSignalByte(int) {
  const int fd = signal_pipe_write.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
}

}  // namespace

CloseOnSignal::CloseOnSignal(QWidget* window) : QObject(window), window_(window) {
  // On failure pipe_ keeps its -1 values, the signals keep their present handling and the
  // destructor has nothing to undo.
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // Stored before the handlers are installed, so the first signal already finds the pipe.
  signal_pipe_write.store(pipe_[1]);
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CloseOnSignal::OnSignal);
  struct sigaction action {};
  action.sa_handler = WriteSignalByte;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

CloseOnSignal::~CloseOnSignal() {
  if (pipe_[0] < 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  // Withdrawn before the ends are closed, so that a handler starting later does not write to a
  // freed descriptor number.
  signal_pipe_write.store(-1);
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void CloseOnSignal::OnSignal() {
  char bytes[16];
  // Empties the pipe, or the notifier would fire again; signals that came together end in one
  // close. The loop ends because a read from the empty non-blocking pipe fails.
  while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
  }
  if (window_) window_->close();
}

}  // namespace velmax
