// SPDX-License-Identifier: GPL-3.0-or-later
// Probe factors: a x10 probe hands the input a tenth of the voltage at its tip, so a channel's
// samples times its factor are the voltages at the tip. The window, velmax-cli and the Python
// module scale through these helpers alone; the words sent to the instrument never change with
// a factor.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/capture.h"

namespace velmax {

struct ProbeFactors {
  double ch1 = 1.0;
  double ch2 = 1.0;

  double Of(int channel) const { return channel == 2 ? ch2 : ch1; }
  bool Unity() const { return ch1 == 1.0 && ch2 == 1.0; }
  bool operator==(const ProbeFactors& o) const { return ch1 == o.ch1 && ch2 == o.ch2; }
  bool operator!=(const ProbeFactors& o) const { return !(*this == o); }
};

// The factors a probe may have: a setup keeps them in thousandths.
constexpr double kLeastProbeFactor = 0.001;
constexpr double kMostProbeFactor = 1e6;

// "10", "x10", "X10" or "×10", any number from kLeastProbeFactor to kMostProbeFactor; nothing
// for a text that is no factor.
std::optional<double> ParseProbeFactor(std::string_view text);

// The factors the samples of a capture in `measuring_mode` are multiplied by: in the high-side
// current mode CH1 is the current through the instrument's own shunt (mA), which no probe
// changes; CH2 is still a voltage.
ProbeFactors AppliedProbes(ProbeFactors chosen, int measuring_mode);

// The capture with the first `count` samples of each channel multiplied by its factor, in
// `scaled` (whose buffers grow as needed); the capture itself where both factors are 1. The
// other fields are copied.
const Capture& ScaledByProbes(const Capture& capture, ProbeFactors probes, Capture& scaled,
                              std::uint32_t count);
inline const Capture& ScaledByProbes(const Capture& capture, ProbeFactors probes, Capture& scaled) {
  return ScaledByProbes(capture, probes, scaled, capture.sample_count);
}

}  // namespace velmax
