// SPDX-License-Identifier: GPL-3.0-or-later
// A finished capture of both channels as the engine hands it to the display.
#pragma once

#include <cstdint>
#include <vector>

#include "core/register_map.h"

namespace velmax {

struct Capture {
  Capture() : Ch1(reg::kWaveBufferSamples, 0.0f), Ch2(reg::kWaveBufferSamples, 0.0f) {}

  std::vector<float> Ch1;  // the first SampleCount samples are this capture's
  std::vector<float> Ch2;
  std::uint32_t SampleCount = 0;  // S of the depth the read-out was started with
  int SampleRateIndex = 0;        // sample-rate item when the read-out was started
};

}  // namespace velmax
