// SPDX-License-Identifier: GPL-3.0-or-later
// What another thread wants done on the UI thread, waiting in order with a bound. The engine
// thread hands its effects (lines for the logs, copies of the readings) through it: under a
// flood of replies faster than the window shows them, the droppable effects beyond the bound
// are dropped and counted instead of filling Qt's event queue, the UI thread runs at most a
// pass of effects between two passes of its event loop, and once the backlog is gone the
// count is said once through the drop report.
#pragma once

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace velmax {

class EffectQueue {
 public:
  using Effect = std::function<void()>;
  // Called on the UI thread with the effects dropped since the last report.
  using DropReport = std::function<void(std::uint64_t dropped)>;

  // `context` lives on the UI thread and outlives nothing queued: effects not yet run when it
  // goes are never run.
  EffectQueue(QObject* context, std::size_t max_waiting, std::size_t per_pass);
  EffectQueue(const EffectQueue&) = delete;
  EffectQueue& operator=(const EffectQueue&) = delete;

  void SetDropReport(DropReport report) { report_ = std::move(report); }

  // Any thread. A droppable effect is dropped (and counted) while max_waiting wait; one that is
  // not droppable (a label, a timer switch: few, paced by the engine's steps) always waits.
  void Push(Effect effect, bool droppable);

  std::size_t Waiting() const;
  std::uint64_t Dropped() const;

 private:
  void RunPass();  // UI thread
  void Schedule();

  QObject* context_;
  const std::size_t max_waiting_;
  const std::size_t per_pass_;
  DropReport report_;
  mutable std::mutex mutex_;
  std::deque<Effect> waiting_;
  bool scheduled_ = false;
  std::uint64_t dropped_ = 0;
  std::uint64_t reported_ = 0;
};

}  // namespace velmax
