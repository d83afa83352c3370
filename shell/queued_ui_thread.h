// SPDX-License-Identifier: GPL-3.0-or-later
// UiThread for the program: the engine thread queues the work to the UI thread and blocks
// until it has run. Before the engine thread is joined, Cancel releases a waiting engine
// thread without running its work, so stopping from the UI thread cannot deadlock.
#pragma once

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "link/engine_io.h"

namespace velmax {

class QueuedUiThread : public UiThread {
 public:
  // `context` lives on the UI thread; queued work runs in its event handling.
  explicit QueuedUiThread(QObject* context);
  ~QueuedUiThread() override;

  void RunAndWait(const std::function<void()>& work) override;
  // From now on RunAndWait returns at once and queued work that has not run is skipped.
  void Cancel();

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool cancelled = false;
  };
  QPointer<QObject> context_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace velmax
