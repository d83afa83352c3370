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
  CaptureCsvInfo Info;
  std::vector<float> Ch1;  // SampleCount samples when CH1 was drawn, else empty
  std::vector<float> Ch2;
  bool Ch1Drawn = false;
  bool Ch2Drawn = false;

  bool Empty() const { return !Ch1Drawn && !Ch2Drawn; }
  double SamplesPerSecond() const { return items::SamplesPerSecond(Info.SampleRateIndex); }
  CaptureCsvChannels Channels() const {
    return {Ch1Drawn ? Ch1.data() : nullptr, Ch2Drawn ? Ch2.data() : nullptr};
  }
  // CH1 is in mA in the high-side current mode; CH2 is always in V.
  const char* Unit(int channel) const {
    return channel == 1 && Info.MeasuringMode == items::kModeHighSideCurrent ? "mA" : "V";
  }
};

}  // namespace velmax
