// SPDX-License-Identifier: GPL-3.0-or-later
// What another thread wants done on the UI thread, waiting in order with a bound. The engine
// thread hands its effects (lines for the logs, copies of the readings) through it: under a
// flood of replies faster than the window shows them, the droppable effects beyond the bound
// are dropped and counted instead of filling Qt's event queue, the UI thread runs at most a
// pass of effects between two passes of its event loop, and once the backlog is gone the
// count is said once through the drop report. Passes are paced at one a frame: effects that
// come within a frame of the last pass wait together for the rest of it, so a thread that
// hands over thousands a second wakes the UI thread about once a frame, not once for each.
#pragma once

#include <QObject>
#include <QTimer>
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
  // Milliseconds on a steady clock, read on the UI thread; tests hand a fake one.
  using Now = std::function<std::int64_t()>;

  // A pass that finds the queue had run empty begins no sooner than this after the last one
  // began: about one screen refresh, the pace at which anything shown can change.
  static constexpr int kFrameMs = 16;

  // `context` lives on the UI thread and outlives nothing queued: effects not yet run when it
  // goes are never run. Made on the UI thread.
  EffectQueue(QObject* context, std::size_t max_waiting, std::size_t per_pass, Now now = {});
  EffectQueue(const EffectQueue&) = delete;
  EffectQueue& operator=(const EffectQueue&) = delete;

  void SetDropReport(DropReport report) { report_ = std::move(report); }

  // Any thread. A droppable effect is dropped (and counted) while max_waiting wait; one that is
  // not droppable (a label, a timer switch: few, paced by the engine's steps) always waits.
  void Push(Effect effect, bool droppable);

  std::size_t Waiting() const;
  std::uint64_t Dropped() const;

  // What holds a pass back for the rest of its frame (for tests).
  const QTimer& PaceTimer() const { return pace_timer_; }

 private:
  // UI thread: the pass asked for by the first effect after an empty queue, now or once the
  // frame is over.
  void StartPass();
  void RunPass();  // UI thread

  QObject* context_;
  const std::size_t max_waiting_;
  const std::size_t per_pass_;
  Now now_;
  DropReport report_;
  QTimer pace_timer_;               // UI thread
  bool passed_ = false;             // UI thread: a pass has begun
  std::int64_t pass_began_ms_ = 0;  // UI thread: when the last one began
  mutable std::mutex mutex_;
  std::deque<Effect> waiting_;
  // A pass is on its way (posted, held by the pace timer or running): pushes post nothing.
  bool scheduled_ = false;
  std::uint64_t dropped_ = 0;
  std::uint64_t reported_ = 0;
};

}  // namespace velmax
