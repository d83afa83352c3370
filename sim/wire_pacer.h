// SPDX-License-Identifier: GPL-3.0-or-later
// How the bytes of a reply reach the host on one wire. A USB serial port delivers a reply in
// packets (64 bytes on full speed) with gaps of a few milliseconds, and no byte arrives before
// the wire could have carried it (200,000 bytes/s at 2,000,000 bit/s). The pacer cuts a reply
// into pieces and gives each the time it is written; replies follow each other on the wire,
// never overlapping. Times are microseconds of any monotonic clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/fault_plan.h"

namespace norvane {

struct WireSettings {
  std::uint32_t rate = 0;        // bytes per second; 0: no pacing
  std::size_t piece = 0;         // bytes per piece; 0: the whole reply (paced: 1 ms worth of bytes)
  std::uint32_t gap_min_us = 0;  // pause after each piece but the last, drawn from the range
  std::uint32_t gap_max_us = 0;
};

struct WirePiece {
  std::uint64_t due_us;
  std::size_t begin;  // bytes [begin, end) of the reply
  std::size_t end;
};

class WirePacer {
 public:
  WirePacer(const WireSettings& settings, std::uint64_t seed);

  // Pieces of an n-byte reply that may start at `start_us` (or when the wire is free).
  std::vector<WirePiece> Schedule(std::size_t n, std::uint64_t start_us);
  // The wire is free at once (after an unplug).
  void Reset() { free_at_us_ = 0; }
  const WireSettings& Settings() const { return settings_; }

 private:
  WireSettings settings_;
  SeededRandom random_;
  std::uint64_t free_at_us_ = 0;
};

}  // namespace norvane
