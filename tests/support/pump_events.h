// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for something the event loop brings about, with a deadline instead of a fixed sleep.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace velmax::testing {

// Runs the event loop until `done` holds or the deadline passes; returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done, int deadline_ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > deadline_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace velmax::testing
