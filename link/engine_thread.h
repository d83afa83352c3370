// SPDX-License-Identifier: GPL-3.0-or-later
// The engine thread Thread1: EngineCycle back to back. When a cycle found nothing to do it
// sleeps in poll() until the link becomes readable, Wake() is called (a post, an immediate
// send, a control change, a drawn capture) or the running step's time limit comes, whichever
// is first. An idle engine with nothing to do has no limit running and does not wake at all.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "link/device_link.h"

namespace velmax {

class EngineThread : public EngineWaiter {
 public:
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

  // Waits until a descriptor of the link is readable, Wake() is called, or max_ms pass
  // (-1: no limit). Returns true when something ended the wait before the time ran out.
  bool WaitForActivity(int max_ms);
  // How often the thread has come out of a wait, for the benchmarks.
  std::uint64_t Wakeups() const { return wakeups_.load(std::memory_order_relaxed); }

 private:
  void Run();
  void DrainWake();

  DeviceLink& link_;
  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> wakeups_{0};
  std::mutex control_mutex_;  // Start and Stop
  std::thread thread_;
};

}  // namespace velmax
