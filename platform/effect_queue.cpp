// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/effect_queue.h"

#include <QMetaObject>

namespace velmax {

EffectQueue::EffectQueue(QObject* context, std::size_t max_waiting, std::size_t per_pass)
    : context_(context), max_waiting_(max_waiting), per_pass_(per_pass) {}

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
  if (schedule) Schedule();
}

void EffectQueue::Schedule() {
  QMetaObject::invokeMethod(
      context_, [this] { RunPass(); }, Qt::QueuedConnection);
}

// One effect at a time off the queue, so that an effect that runs an event loop of its own (a
// message box) sees the rest still in order.
void EffectQueue::RunPass() {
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
      // The rest after the events that came meanwhile (input, paints).
      Schedule();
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
