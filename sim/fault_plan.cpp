// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/fault_plan.h"

namespace norvane {

// Draws repeatable random numbers from one 64-bit state and uses them to decide whether a reply is
// dropped, damaged, split or delayed. Apply takes the same four draws for each reply, so the
// sequence depends on the seed and the number of replies before.
std::uint64_t SeededRandom::Next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545F4914F6CDD1Dull;
}

double SeededRandom::Unit() {
  // Keeps the top 53 bits, which a double holds exactly, and divides by 2^53, so 1 is not reached.
  return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

std::size_t SeededRandom::Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

FaultPlan::FaultPlan(const FaultSettings& settings) : settings_(settings), random_(settings.seed) {}

FaultDecision FaultPlan::Apply(std::vector<std::uint8_t>* reply) {
  FaultDecision decision;
  decision.delay_ms = settings_.delay_ms;
  // Every draw is taken whatever the outcome, so one probability does not shift the others.
  const double drop = random_.Unit();
  const double corrupt = random_.Unit();
  const double split = random_.Unit();
  const std::uint64_t where = random_.Next();
  if (reply->empty()) return decision;
  if (drop < settings_.drop) {
    decision.drop = true;
    return decision;
  }
  if (corrupt < settings_.corrupt) {
    const std::size_t byte = static_cast<std::size_t>(where % reply->size());
    (*reply)[byte] ^= static_cast<std::uint8_t>(1u << ((where >> 32) % 8));
  }
  if (split < settings_.split && reply->size() > 1) {
    // With 5 bytes the remainder is 0-3 and split_at 1-4, so neither write is empty.
    decision.split_at = 1 + static_cast<std::size_t>((where >> 16) % (reply->size() - 1));
  }
  return decision;
}

}  // namespace norvane
