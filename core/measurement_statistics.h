// SPDX-License-Identifier: GPL-3.0-or-later
// Statistics of the automatic measurements over the captures since the last reset: for each
// channel and measurement the mean, minimum, maximum, standard deviation and how many
// captures had a value (a capture whose measurement reads "--" adds nothing to it). The
// window's "统计" keeps one and resets it on its button and on any change of the acquisition.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/measurements.h"

namespace velmax {

struct MeasurementSummary {
  std::uint64_t count = 0;
  double mean = 0;
  double minimum = 0;
  double maximum = 0;
  double standard_deviation = 0;  // of the values themselves (divided by count - 1), 0 for one
};

class MeasurementStatistics {
 public:
  static constexpr int kChannels = 2;

  // Adds one capture's measurements of `channel` (1 or 2).
  void Add(int channel, const ChannelMeasurements& m);
  void Reset();

  MeasurementSummary Summary(int channel, MeasurementRow row) const;
  // Captures added since the reset, counting one whose every value was missing.
  std::uint64_t Captures(int channel) const {
    return captures_[static_cast<std::size_t>(channel - 1)];
  }

 private:
  // Welford's running mean and sum of squared deviations: no loss over millions of captures.
  struct Running {
    std::uint64_t count = 0;
    double mean = 0;
    double squares = 0;
    double minimum = 0;
    double maximum = 0;
    void Add(double v);
  };
  std::array<std::array<Running, kMeasurementRows>, kChannels> running_{};
  std::array<std::uint64_t, kChannels> captures_{};
};

// A summary's value as the table shows it, in the measurement's own text (unit included);
// "--" with no value yet. The standard deviation of a level row reads like a level.
std::string SummaryText(const MeasurementSummary& summary, MeasurementRow row, double value,
                        std::string_view level_unit);

}  // namespace velmax
