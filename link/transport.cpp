// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/transport.h"

#include <array>

namespace velmax {

void Transport::DrainInput() {
  // A datagram is consumed whole however little of it fits; a stream gives the rest next time.
  std::array<std::uint8_t, 2048> scratch;
  for (int i = 0; i < kMaxDrainReads && Receive(scratch.data(), scratch.size()).length > 0; ++i) {
  }
}

}  // namespace velmax
