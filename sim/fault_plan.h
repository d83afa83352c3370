// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded fault injection for replies: drop, corrupt one bit, split into two writes, delay.
// The same seed gives the same faults in the same order, so a failing run can be repeated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvane {

struct FaultSettings {
  double drop = 0;             // probability that a reply is not sent
  double corrupt = 0;          // probability that one bit of a reply is flipped
  double split = 0;            // probability that a reply goes out in two writes
  std::uint32_t delay_ms = 0;  // every reply waits this long before it goes out
  std::uint64_t seed = 1;
};

struct FaultDecision {
  bool drop = false;
  std::size_t split_at = 0;  // 0: one write; else the first write holds this many bytes
  std::uint32_t delay_ms = 0;
};

// xorshift64*: small, fast and the same on every platform.
class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  std::uint64_t Next();
  double Unit();                     // [0, 1)
  std::size_t Below(std::size_t n);  // [0, n), n > 0

 private:
  std::uint64_t state_;
};

class FaultPlan {
 public:
  explicit FaultPlan(const FaultSettings& settings);
  // Decides the fate of one reply; a corruption is applied to the bytes in place.
  FaultDecision Apply(std::vector<std::uint8_t>* reply);

 private:
  FaultSettings settings_;
  SeededRandom random_;
};

}  // namespace norvane
