// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/queued_ui_thread.h"

#include <QThread>

namespace velmax {

// Hands work to the thread that owns the context object and holds the caller until the work has
// run or Cancel is called. Caller, queued lambda and Cancel meet in one mutex-guarded state;
// nothing resets its cancelled flag.
QueuedUiThread::QueuedUiThread(QObject* context) : context_(context) {}

QueuedUiThread::~QueuedUiThread() { Cancel(); }

void QueuedUiThread::RunAndWait(const std::function<void()>& work) {
  QObject* context = context_.data();
  if (context == nullptr) return;
  // Waiting here would block the event loop that has to run the work.
  if (QThread::currentThread() == context->thread()) {
    work();
    return;
  }
  auto shared = shared_;
  auto finished = std::make_shared<bool>(false);
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->cancelled) return;
  }
  // The work runs on the UI thread, where Cancel runs too, so the two never overlap.
  QMetaObject::invokeMethod(
      context,
      [shared, finished, work] {
        {
          std::lock_guard<std::mutex> lock(shared->mutex);
          if (shared->cancelled) return;
        }
        work();
        std::lock_guard<std::mutex> lock(shared->mutex);
        *finished = true;
        shared->done.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(shared->mutex);
  // The predicate covers a notification sent before the wait began, as well as spurious wake-ups.
  shared->done.wait(lock, [&] { return *finished || shared->cancelled; });
}

void QueuedUiThread::Cancel() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->cancelled = true;
  shared_->done.notify_all();
}

}  // namespace velmax
