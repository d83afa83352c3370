// SPDX-License-Identifier: GPL-3.0-or-later
// A finished capture of both channels as the engine hands it to the display.
#pragma once

#include <cstdint>
#include <vector>

#include "core/register_map.h"

namespace velmax {

struct Capture {
  Capture() : ch1(reg::kWaveBufferSamples, 0.0f), ch2(reg::kWaveBufferSamples, 0.0f) {}
  // A capture with buffers of `samples` (0: none yet), for a holder that sizes them later.
  explicit Capture(std::uint32_t samples) : ch1(samples, 0.0f), ch2(samples, 0.0f) {}

  std::vector<float> ch1;  // the first sample_count samples are this capture's
  std::vector<float> ch2;
  std::uint32_t sample_count = 0;  // S of the depth the read-out was started with
  int sample_rate_index = 0;       // sample-rate item when the read-out was started
  std::uint64_t sequence = 0;      // 1 for the first capture published, then counting up
};

}  // namespace velmax
