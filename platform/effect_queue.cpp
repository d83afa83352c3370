// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/effect_queue.h"

#include <QMetaObject>
#include <chrono>

namespace velmax {

EffectQueue::EffectQueue(QObject* context, std::size_t max_waiting, std::size_t per_pass, Now now)
    : context_(context), max_waiting_(max_waiting), per_pass_(per_pass), now_(std::move(now)) {
  if (!now_) {
    now_ = [] {
      return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
    };
  }
  pace_timer_.setSingleShot(true);
  QObject::connect(&pace_timer_, &QTimer::timeout, context_, [this] { RunPass(); });
}

void EffectQueue::Push(Effect effect, bool droppable) {
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (droppable && waiting_.size() >= max_waiting_) {
      ++dropped_;
      return;
    }
    waiting_.push_back(std::move(effect));
    schedule = !scheduled_;
    scheduled_ = true;
  }
  if (schedule) {
    QMetaObject::invokeMethod(
        context_, [this] { StartPass(); }, Qt::QueuedConnection);
  }
}

void EffectQueue::StartPass() {
  const std::int64_t since = now_() - pass_began_ms_;
  if (passed_ && since >= 0 && since < kFrameMs) {
    // What comes meanwhile joins this pass; scheduled_ stays set, so nobody posts again.
    pace_timer_.start(static_cast<int>(kFrameMs - since));
    return;
  }
  RunPass();
}

// One effect at a time off the queue, so that an effect that runs an event loop of its own (a
// message box) sees the rest still in order.
void EffectQueue::RunPass() {
  passed_ = true;
  pass_began_ms_ = now_();
  for (std::size_t i = 0; i < per_pass_; ++i) {
    Effect effect;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (waiting_.empty()) break;
      effect = std::move(waiting_.front());
      waiting_.pop_front();
    }
    effect();
  }
  std::uint64_t to_report = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!waiting_.empty()) {
      // The rest after the events that came meanwhile (input, paints), at once: a backlog
      // is shown as fast as the event loop allows.
      QMetaObject::invokeMethod(
          context_, [this] { RunPass(); }, Qt::QueuedConnection);
      return;
    }
    scheduled_ = false;
    to_report = dropped_ - reported_;
    reported_ = dropped_;
  }
  if (to_report != 0 && report_) report_(to_report);
}

std::size_t EffectQueue::Waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.size();
}

std::uint64_t EffectQueue::Dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

}  // namespace velmax
