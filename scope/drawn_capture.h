// SPDX-License-Identifier: GPL-3.0-or-later
// The last capture the display drew, kept apart from the engine's buffers (which the next
// read-out reuses): the samples of each drawn channel and what the capture file says about
// them. The export and the measurement table read it.
#pragma once

#include <vector>

#include "core/acquisition_items.h"
#include "core/capture_csv.h"

namespace velmax {

struct DrawnCapture {
  CaptureCsvInfo info;
  std::vector<float> ch1;  // sample_count samples when CH1 was drawn, else empty
  std::vector<float> ch2;
  bool ch1_drawn = false;
  bool ch2_drawn = false;

  bool Empty() const { return !ch1_drawn && !ch2_drawn; }
  double SamplesPerSecond() const { return items::SamplesPerSecond(info.sample_rate_index); }
  CaptureCsvChannels Channels() const {
    return {ch1_drawn ? ch1.data() : nullptr, ch2_drawn ? ch2.data() : nullptr};
  }
  // CH1 is in mA in the high-side current mode; CH2 is always in V.
  const char* Unit(int channel) const {
    return channel == 1 && info.measuring_mode == items::kModeHighSideCurrent ? "mA" : "V";
  }
};

}  // namespace velmax
