// SPDX-License-Identifier: GPL-3.0-or-later
// Monotonic milliseconds for the virtual instrument. The program uses the steady clock; tests
// drive a fake one so that captures, the real-time clock and time-outs never depend on sleeping.
#pragma once

#include <cstdint>

namespace norvane {

class SimClock {
 public:
  virtual ~SimClock() = default;
  virtual std::uint64_t NowMs() const = 0;
};

class SteadySimClock : public SimClock {
 public:
  std::uint64_t NowMs() const override;
};

class FakeSimClock : public SimClock {
 public:
  std::uint64_t NowMs() const override { return now_ms_; }
  void Advance(std::uint64_t ms) { now_ms_ += ms; }
  void Set(std::uint64_t ms) { now_ms_ = ms; }

 private:
  std::uint64_t now_ms_ = 1000;
};

}  // namespace norvane
