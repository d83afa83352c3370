// SPDX-License-Identifier: GPL-3.0-or-later
// The engine thread Thread1: EngineCycle back to back. When a cycle found nothing to do it
// waits in poll() for the link to become readable, for Wake() (a post, an immediate send, a
// control change) or for 1 ms, whichever comes first, so every time limit of the engine keeps
// its millisecond meaning. While the engine rests in its idle step, where no limit runs and
// every event that could move it wakes the thread, the wait is up to kRestWaitMs: an idle
// program then costs next to no CPU.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "link/device_link.h"

namespace velmax {

class EngineThread : public EngineWaiter {
 public:
  static constexpr int kIdleWaitMs = 1;
  static constexpr int kRestWaitMs = 20;

  explicit EngineThread(DeviceLink& link);
  ~EngineThread() override;  // stops the thread
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  void Start();
  // Ends the loop after the current cycle and joins it; safe to call twice.
  void Stop();
  bool Running() const { return running_.load(); }

  // EngineWaiter: callable from any thread.
  void Wake() override;
  // Waits on the wake-up descriptor only.
  void Pause(int ms) override;

  // Waits until a descriptor of the link is readable, Wake() is called, or max_ms pass.
  // Returns true when something ended the wait before the time ran out.
  bool WaitForActivity(int max_ms);

 private:
  void Run();
  void DrainWake();

  DeviceLink& link_;
  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::mutex control_mutex_;  // Start and Stop
  std::thread thread_;
};

}  // namespace velmax
