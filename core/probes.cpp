// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/probes.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/acquisition_items.h"

namespace velmax {

// Reads a probe factor from text, picks the factors that apply to a measuring mode and multiplies
// samples by them. Parsing strips at most one prefix and wants strtod to use up all the rest.
// Scaling returns either the input or the caller's buffer, so the result lives no longer than
// those.
std::optional<double> ParseProbeFactor(std::string_view text) {
  for (std::string_view prefix : {"x", "X", "\u00D7"}) {
    if (text.substr(0, prefix.size()) == prefix) {
      text.remove_prefix(prefix.size());
      break;
    }
  }
  const std::string digits(text);
  // strtod would skip a leading space itself, so "x 10" has to be refused here.
  if (digits.empty() || digits.front() == ' ') return std::nullopt;
  char* end = nullptr;
  const double factor = std::strtod(digits.c_str(), &end);
  if (end != digits.c_str() + digits.size()) return std::nullopt;
  // The negation also refuses the NaN that strtod reads from "nan".
  if (!(factor >= kLeastProbeFactor && factor <= kMostProbeFactor)) return std::nullopt;
  return factor;
}

ProbeFactors AppliedProbes(ProbeFactors chosen, int measuring_mode) {
  if (measuring_mode == items::kModeHighSideCurrent) chosen.ch1 = 1.0;
  return chosen;
}

const Capture& ScaledByProbes(const Capture& capture, ProbeFactors probes, Capture& scaled,
                              std::uint32_t count) {
  if (probes.Unity()) return capture;
  const std::size_t n =
      std::min<std::size_t>(count, std::min(capture.ch1.size(), capture.ch2.size()));
  // Buffers never shrink: samples from n on are left from earlier calls.
  if (scaled.ch1.size() < n) scaled.ch1.resize(n);
  if (scaled.ch2.size() < n) scaled.ch2.resize(n);
  scaled.sample_count = capture.sample_count;
  scaled.sample_rate_index = capture.sample_rate_index;
  scaled.sequence = capture.sequence;
  for (std::size_t i = 0; i < n; ++i) {
    scaled.ch1[i] = static_cast<float>(capture.ch1[i] * probes.ch1);
    scaled.ch2[i] = static_cast<float>(capture.ch2[i] * probes.ch2);
  }
  return scaled;
}

}  // namespace velmax
