// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/wire_pacer.h"

#include <algorithm>

namespace norvane {

// Turns the length of a reply into pieces with due times for whoever writes them out. Each
// non-empty Schedule call moves free_at_us_ to the due time of its last piece, and the next call
// starts no earlier, so calls must follow the order of the replies.
WirePacer::WirePacer(const WireSettings& settings, std::uint64_t seed)
    : settings_(settings), random_(seed ^ 0x5749524550414345ull) {}

std::vector<WirePiece> WirePacer::Schedule(std::size_t n, std::uint64_t start_us) {
  std::vector<WirePiece> pieces;
  if (n == 0) return pieces;
  std::size_t piece = settings_.piece;
  // At 200000 bytes/s this gives 200 bytes; below 1000 bytes/s the floor of 1 keeps the loop
  // advancing.
  if (piece == 0) piece = settings_.rate > 0 ? std::max<std::size_t>(1, settings_.rate / 1000) : n;
  const std::uint64_t begin_us = std::max(start_us, free_at_us_);
  std::uint64_t gaps_us = 0;
  for (std::size_t at = 0; at < n; at += piece) {
    const std::size_t end = std::min(n, at + piece);
    if (at > 0 && settings_.gap_max_us > 0) {
      const std::uint32_t span = settings_.gap_max_us - settings_.gap_min_us;
      gaps_us += settings_.gap_min_us + (span > 0 ? random_.Below(span + 1) : 0);
    }
    // A piece is written once its last byte could have crossed the wire.
    const std::uint64_t wire_us =
        settings_.rate > 0 ? (static_cast<std::uint64_t>(end) * 1000000u) / settings_.rate : 0;
    // Wire time runs from the reply's start, so rounding does not add up over the pieces.
    pieces.push_back({begin_us + gaps_us + wire_us, at, end});
  }
  free_at_us_ = pieces.back().due_us;
  return pieces;
}

}  // namespace norvane
