// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/sim_clock.h"

#include <chrono>

namespace norvane {

std::uint64_t SteadySimClock::NowMs() const {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace norvane
