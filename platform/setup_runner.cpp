// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/setup_runner.h"

#include "link/engine_commands.h"

namespace velmax {
namespace {
// Steps wait in a queue that Next drains in a loop, checking before each step whether the engine
// or a module is busy. When one is, the timer calls Next again every 2 ms until the queue is
// empty, and then Finished is emitted, possibly before Run returns.
constexpr int kWaitMs = 2;
}  // namespace

SetupRunner::SetupRunner(EngineCommands& engine, std::function<bool()> busy,
                         std::function<bool()> link_sends, QObject* parent)
    : QObject(parent), engine_(engine), busy_(std::move(busy)), link_sends_(std::move(link_sends)) {
  wait_.setInterval(kWaitMs);
  connect(&wait_, &QTimer::timeout, this, &SetupRunner::Next);
}

void SetupRunner::Run(std::vector<SetupStep> steps) {
  steps_.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  Next();
}

void SetupRunner::Next() {
  while (!steps_.empty()) {
    const bool engine_busy = (!link_sends_ || link_sends_()) &&
                             (engine_.CommandPosted() || engine_.QueuedImmediates() > 0);
    if (engine_busy || (busy_ && busy_())) {
      if (!wait_.isActive()) wait_.start();
      return;
    }
    const SetupStep step = std::move(steps_.front());
    // Removed before it runs, so a step that calls Run does not disturb itself.
    steps_.pop_front();
    step();
  }
  wait_.stop();
  emit Finished();
}

}  // namespace velmax
