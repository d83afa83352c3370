// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/engine_thread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace velmax {

// Runs the link's cycle on a thread of its own and sleeps between cycles in one poll over an
// eventfd and the link's descriptors. A cycle that returns 0 is followed at once by the next; any
// other value becomes the poll limit. Wake leaves a count in the eventfd, so a wake-up sent before
// the thread reaches poll still ends that wait.
EngineThread::EngineThread(DeviceLink& link) : link_(link) {
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) {
    throw std::runtime_error(std::string("Cannot create the engine wake-up: ") +
                             std::strerror(errno));
  }
}

EngineThread::~EngineThread() {
  // The thread polls wake_fd_, so it must be joined before the descriptor is closed.
  Stop();
  ::close(wake_fd_);
}

void EngineThread::Start() {
  std::lock_guard<std::mutex> lock(control_mutex_);
  if (thread_.joinable()) return;
  stop_.store(false);
  running_.store(true);
  thread_ = std::thread([this] { Run(); });
}

void EngineThread::Stop() {
  std::lock_guard<std::mutex> lock(control_mutex_);
  if (!thread_.joinable()) return;
  // Set before Wake: a thread woken first could still read false and go back into a wait without
  // limit, and join would hang.
  stop_.store(true);
  Wake();
  thread_.join();
  running_.store(false);
}

void EngineThread::Wake() {
  const std::uint64_t one = 1;
  // A full counter already means "wake up"; nothing is lost when the write fails.
  [[maybe_unused]] const ssize_t put = ::write(wake_fd_, &one, sizeof one);
}

// One read takes the whole count and resets it to 0, so three Wakes before it cost one wake-up.
void EngineThread::DrainWake() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = ::read(wake_fd_, &count, sizeof count);
}

void EngineThread::Pause(int ms) {
  if (stop_.load()) return;
  pollfd pfd{wake_fd_, POLLIN, 0};
  const int ready = ::poll(&pfd, 1, ms);
  wakeups_.fetch_add(1, std::memory_order_relaxed);
  if (ready > 0) DrainWake();
}

bool EngineThread::WaitForActivity(int max_ms) {
  constexpr std::size_t kMaxLinks = 4;
  int link_fds[kMaxLinks];
  const std::size_t links = link_.PollDescriptors(link_fds, kMaxLinks);
  pollfd pfds[kMaxLinks + 1];
  pfds[0] = {wake_fd_, POLLIN, 0};
  for (std::size_t i = 0; i < links; ++i) pfds[i + 1] = {link_fds[i], POLLIN, 0};
  const int ready = ::poll(pfds, links + 1, max_ms);
  wakeups_.fetch_add(1, std::memory_order_relaxed);
  if (ready <= 0) return false;
  if (pfds[0].revents & POLLIN) DrainWake();
  return true;
}

void EngineThread::Run() {
  // Named, so that the benchmarks and a user's tools can tell it from the others.
  pthread_setname_np(pthread_self(), "velmax-engine");
  while (!stop_.load()) {
    const int wait_ms = link_.EngineCycle();
    // A Pause during the cycle can have drained the wake-up sent by Stop, so the flag is read
    // again before sleeping.
    if (wait_ms == 0 || stop_.load()) continue;
    WaitForActivity(wait_ms);
  }
}

}  // namespace velmax
