// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for something another thread brings about (a running engine, a peer), polling with
// a generous deadline instead of a fixed sleep.
#pragma once

#include <chrono>
#include <thread>

namespace velmax::testing {

// Checks `condition` every millisecond until it holds or `deadline` passes; returns its value.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::seconds deadline = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

}  // namespace velmax::testing
