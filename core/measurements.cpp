// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/measurements.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/acquisition_items.h"
#include "core/scope_tables.h"

namespace velmax {
namespace {

// Half of the hysteresis band about the mid level: the band is 10 % of Vpp wide.
constexpr double kHalfHysteresis = 0.05;

// Unit steps of the frequency (in Hz) and period (in us) texts.
constexpr const char* kFrequencyUnits[4] = {"Hz", "kHz", "MHz", "GHz"};
constexpr double kFrequencyScales[4] = {1.0, 1e3, 1e6, 1e9};
constexpr const char* kPeriodUnits[4] = {"ns", "us", "ms", "s"};
constexpr double kPeriodScales[4] = {1e-3, 1.0, 1e3, 1e6};

struct Extremes {
  float minimum;
  float maximum;
  double sum;
  double sum_of_squares;
};

// One pass for the extremes and both sums; four independent lanes keep the adds pipelined.
Extremes ScanLevels(const float* x, std::size_t n) {
  float lo[4] = {x[0], x[0], x[0], x[0]};
  float hi[4] = {x[0], x[0], x[0], x[0]};
  double sum[4] = {};
  double squares[4] = {};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (int k = 0; k < 4; ++k) {
      const float v = x[i + k];
      lo[k] = v < lo[k] ? v : lo[k];
      hi[k] = v > hi[k] ? v : hi[k];
      const double d = v;
      sum[k] += d;
      squares[k] += d * d;
    }
  }
  for (; i < n; ++i) {
    const float v = x[i];
    lo[0] = v < lo[0] ? v : lo[0];
    hi[0] = v > hi[0] ? v : hi[0];
    sum[0] += v;
    squares[0] += static_cast<double>(v) * v;
  }
  return {std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3])),
          std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3])),
          (sum[0] + sum[1]) + (sum[2] + sum[3]),
          (squares[0] + squares[1]) + (squares[2] + squares[3])};
}

struct Edges {
  int rising = 0;
  double first_rise = 0;  // sample positions, interpolated at the mid level
  double last_rise = 0;
  double high_time = 0;  // summed over the periods between the first and the last rise
};

// A Schmitt trigger about `mid`: a rise counts once the trace goes above mid + band after
// being below mid - band, a fall the other way round. Each edge is placed where the trace
// crossed the mid level itself, between the two samples around that crossing.
Edges FindEdges(const float* x, std::size_t n, double mid, double band) {
  Edges edges;
  const double upper = mid + band;
  const double lower = mid - band;
  bool high = x[0] >= mid;
  std::size_t last_below = 0;     // while low: the last sample under mid
  std::size_t last_at_above = 0;  // while high: the last sample at or over mid
  bool rise_seen = false;
  bool fall_since_rise = false;
  double last_fall = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = x[i];
    if (high) {
      if (v >= mid) {
        last_at_above = i;
      } else if (v < lower) {
        const double a = x[last_at_above];
        const double b = x[last_at_above + 1];
        last_fall = static_cast<double>(last_at_above) + (a - mid) / (a - b);
        fall_since_rise = rise_seen;
        high = false;
        last_below = i;
      }
    } else {
      if (v < mid) {
        last_below = i;
      } else if (v > upper) {
        const double a = x[last_below];
        const double b = x[last_below + 1];
        const double rise = static_cast<double>(last_below) + (mid - a) / (b - a);
        if (!rise_seen) {
          edges.first_rise = rise;
          rise_seen = true;
        } else if (fall_since_rise) {
          edges.high_time += last_fall - edges.last_rise;
        }
        edges.last_rise = rise;
        ++edges.rising;
        fall_since_rise = false;
        high = true;
        last_at_above = i;
      }
    }
  }
  return edges;
}

// The most frequent level on one side of `mid`: a histogram of 256 bins over the trace's span;
// the level is the mean of the samples within 5 % of the span about the fullest bin of that
// side, wide enough to take in the noise about a plateau, narrow enough to leave ringing out.
// A flat-topped pulse gives its plateau, a sine a level just under its crest.
struct Levels {
  double top;
  double base;
};
Levels TopAndBase(const float* x, std::size_t n, double minimum, double maximum) {
  constexpr int kBins = 256;
  constexpr int kLevelBins = kBins / 20;
  std::array<std::uint32_t, kBins> counts{};
  const double span = maximum - minimum;
  auto bin_of = [&](double v) {
    const int bin = static_cast<int>((v - minimum) / span * kBins);
    return std::clamp(bin, 0, kBins - 1);
  };
  for (std::size_t i = 0; i < n; ++i) ++counts[static_cast<std::size_t>(bin_of(x[i]))];
  auto fullest = [&](int from, int to) {
    int best = from;
    for (int bin = from; bin < to; ++bin) {
      if (counts[static_cast<std::size_t>(bin)] > counts[static_cast<std::size_t>(best)]) {
        best = bin;
      }
    }
    return best;
  };
  const int top_bin = fullest(kBins / 2, kBins);
  const int base_bin = fullest(0, kBins / 2);
  double top_sum = 0, base_sum = 0;
  std::size_t top_count = 0, base_count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int bin = bin_of(x[i]);
    if (std::abs(bin - top_bin) <= kLevelBins) {
      top_sum += x[i];
      ++top_count;
    } else if (std::abs(bin - base_bin) <= kLevelBins) {
      base_sum += x[i];
      ++base_count;
    }
  }
  return {top_count ? top_sum / static_cast<double>(top_count) : maximum,
          base_count ? base_sum / static_cast<double>(base_count) : minimum};
}

// Where the trace crosses `level` between samples i and i + 1.
double Crossing(const float* x, std::size_t i, double level) {
  const double a = x[i], b = x[i + 1];
  return static_cast<double>(i) + (level - a) / (b - a);
}

struct Mean {
  double sum = 0;
  int count = 0;
  void Add(double v) {
    sum += v;
    ++count;
  }
  std::optional<double> Value(double scale) const {
    if (count == 0) return std::nullopt;
    return sum / count * scale;
  }
};

struct Pulses {
  Mean rise, fall, positive, negative;  // in samples
  int edges = 0;
};

// The edges between the 10 % and 90 % levels: an edge counts once the trace has gone from
// beyond one of them to beyond the other. Its 10 %, 50 % and 90 % moments are the crossings
// next to that passage (the last sample still before a level, the first one past it), so
// that noise about a level adds no edge. An edge already under way at the first sample
// is not counted.
Pulses FindPulses(const float* x, std::size_t n, double base, double amplitude) {
  Pulses pulses;
  const double low = base + 0.1 * amplitude;
  const double mid = base + 0.5 * amplitude;
  const double high = base + 0.9 * amplitude;
  enum class State { kUnknown, kLow, kHigh } state = State::kUnknown;
  std::size_t last_outer = 0;  // low: the last sample under 10 %; high: over 90 %
  std::size_t last_mid = 0;    // low: the last sample under 50 %; high: over 50 %
  bool have_mid = false;       // the previous edge's 50 % moment
  double previous_mid = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = x[i];
    switch (state) {
      case State::kUnknown:
        if (v < low) {
          state = State::kLow;
          last_outer = last_mid = i;
        } else if (v > high) {
          state = State::kHigh;
          last_outer = last_mid = i;
        }
        break;
      case State::kLow:
        if (v < low) last_outer = i;
        if (v < mid) last_mid = i;
        if (v > high) {
          const double t10 = Crossing(x, last_outer, low);
          const double t50 = Crossing(x, last_mid, mid);
          const double t90 = Crossing(x, i - 1, high);
          pulses.rise.Add(t90 - t10);
          if (have_mid) pulses.negative.Add(t50 - previous_mid);
          previous_mid = t50;
          have_mid = true;
          ++pulses.edges;
          state = State::kHigh;
          last_outer = last_mid = i;
        }
        break;
      case State::kHigh:
        if (v > high) last_outer = i;
        if (v > mid) last_mid = i;
        if (v < low) {
          const double t90 = Crossing(x, last_outer, high);
          const double t50 = Crossing(x, last_mid, mid);
          const double t10 = Crossing(x, i - 1, low);
          pulses.fall.Add(t10 - t90);
          if (have_mid) pulses.positive.Add(t50 - previous_mid);
          previous_mid = t50;
          have_mid = true;
          ++pulses.edges;
          state = State::kLow;
          last_outer = last_mid = i;
        }
        break;
    }
  }
  return pulses;
}

void MeasurePulses(const float* x, std::size_t n, double samples_per_second,
                   ChannelMeasurements& m) {
  const Levels levels = TopAndBase(x, n, m.minimum, m.maximum);
  const double amplitude = levels.top - levels.base;
  if (!(amplitude > 0)) return;
  const Pulses pulses = FindPulses(x, n, levels.base, amplitude);
  if (pulses.edges == 0) return;
  const double us_per_sample = 1000000.0 / samples_per_second;
  m.rise_time_us = pulses.rise.Value(us_per_sample);
  m.fall_time_us = pulses.fall.Value(us_per_sample);
  m.positive_width_us = pulses.positive.Value(us_per_sample);
  m.negative_width_us = pulses.negative.Value(us_per_sample);
  m.overshoot_percent = (m.maximum - levels.top) / amplitude * 100.0;
  m.undershoot_percent = (levels.base - m.minimum) / amplitude * 100.0;
}

std::string Printf(const char* format, double value, std::string_view unit) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return std::string(text) + std::string(unit);
}

// The period's unit at a rate: the largest in which one sample interval still shows in three
// decimals (at 1M, 1 us = 0.001 ms: "ms"; at 2M and above: "us"; at 500 and below: "s").
int PeriodStep(double samples_per_second) {
  if (!(samples_per_second > 0)) return 1;
  const double interval_us = 1000000.0 / samples_per_second;
  int step = 3;
  while (step > 0 && interval_us < 0.001 * kPeriodScales[step] * (1 - 1e-9)) --step;
  return step;
}

std::string Scaled(double value, const char* const units[4], const double scales[4]) {
  const double magnitude = std::fabs(value);
  int step = 0;
  while (step < 3 && magnitude >= scales[step + 1]) ++step;
  return Printf("%0.3f", value / scales[step], units[step]);
}

}  // namespace

double ChannelFullScale(int channel, int measuring_mode, int range_index, int current_range_index) {
  if (channel == 1 && measuring_mode == items::kModeHighSideCurrent) {
    return current_range_index == 0 ? 120.0 : 1200.0;
  }
  if (range_index < 0 || range_index >= scope::kRangeCount) range_index = 0;
  return scope::kFullScale[static_cast<std::size_t>(range_index)];
}

ChannelMeasurements MeasureChannel(const float* samples, std::size_t count,
                                   double samples_per_second, double full_scale) {
  ChannelMeasurements m;
  if (samples == nullptr || count == 0) return m;
  m.samples = count;
  m.samples_per_second = samples_per_second;
  const Extremes levels = ScanLevels(samples, count);
  m.maximum = levels.maximum;
  m.minimum = levels.minimum;
  m.vpp = m.maximum - m.minimum;
  m.mean = levels.sum / static_cast<double>(count);
  m.rms = std::sqrt(levels.sum_of_squares / static_cast<double>(count));
  if (!(m.vpp > 0) || !(samples_per_second > 0) || !std::isfinite(m.vpp)) return m;
  if (full_scale > 0 && m.vpp < kNoiseFloorShare * full_scale) return m;

  MeasurePulses(samples, count, samples_per_second, m);
  const double mid = (m.maximum + m.minimum) * 0.5;
  const Edges edges = FindEdges(samples, count, mid, m.vpp * kHalfHysteresis);
  if (edges.rising < 2) return m;
  const double span = edges.last_rise - edges.first_rise;
  if (!(span > 0)) return m;
  const double period_samples = span / (edges.rising - 1);
  m.period_us = period_samples * 1000000.0 / samples_per_second;
  m.frequency_hz = samples_per_second / period_samples;
  m.duty_cycle_percent = edges.high_time / span * 100.0;
  return m;
}

SampleWindow WindowBetweenCursors(double t1_us, double t2_us, std::size_t sample_count,
                                  double samples_per_second) {
  if (sample_count == 0 || !(samples_per_second > 0)) return {};
  const double per_us = samples_per_second / 1000000.0;
  const double from = std::ceil(std::min(t1_us, t2_us) * per_us - 1e-9);
  const double to = std::floor(std::max(t1_us, t2_us) * per_us + 1e-9);
  const double last = static_cast<double>(sample_count - 1);
  if (!(to >= 0) || !(from <= last)) return {};
  const double first = std::max(from, 0.0);
  const double end = std::min(to, last);
  if (end < first) return {};
  return {static_cast<std::size_t>(first), static_cast<std::size_t>(end - first) + 1};
}

std::optional<double> MeasurementValue(const ChannelMeasurements& m, MeasurementRow row) {
  if (m.samples == 0) return std::nullopt;
  switch (row) {
    case MeasurementRow::Maximum:
      return m.maximum;
    case MeasurementRow::Minimum:
      return m.minimum;
    case MeasurementRow::Vpp:
      return m.vpp;
    case MeasurementRow::Mean:
      return m.mean;
    case MeasurementRow::Rms:
      return m.rms;
    case MeasurementRow::Frequency:
      return m.frequency_hz;
    case MeasurementRow::Period:
      return m.period_us;
    case MeasurementRow::DutyCycle:
      return m.duty_cycle_percent;
    case MeasurementRow::RiseTime:
      return m.rise_time_us;
    case MeasurementRow::FallTime:
      return m.fall_time_us;
    case MeasurementRow::PositiveWidth:
      return m.positive_width_us;
    case MeasurementRow::NegativeWidth:
      return m.negative_width_us;
    case MeasurementRow::Overshoot:
      return m.overshoot_percent;
    case MeasurementRow::Undershoot:
      return m.undershoot_percent;
  }
  return std::nullopt;
}

std::string FrequencyText(double hz) { return Scaled(hz, kFrequencyUnits, kFrequencyScales); }

std::string MeasurementText(const ChannelMeasurements& m, MeasurementRow row,
                            std::string_view level_unit) {
  const std::optional<double> value = MeasurementValue(m, row);
  if (!value) return "--";
  switch (row) {
    case MeasurementRow::Frequency: {
      return FrequencyText(*value);
    }
    case MeasurementRow::Period: {
      if (!(m.samples_per_second > 0)) return Scaled(*value, kPeriodUnits, kPeriodScales);
      const int step = PeriodStep(m.samples_per_second);
      return Printf("%0.3f", *value / kPeriodScales[step], kPeriodUnits[step]);
    }
    case MeasurementRow::DutyCycle:
    case MeasurementRow::Overshoot:
    case MeasurementRow::Undershoot:
      return Printf("%0.1f", *value, "%");
    case MeasurementRow::RiseTime:
    case MeasurementRow::FallTime:
    case MeasurementRow::PositiveWidth:
    case MeasurementRow::NegativeWidth:
      return Scaled(*value, kPeriodUnits, kPeriodScales);
    default:
      return Printf("%0.3f", *value, level_unit);
  }
}

}  // namespace velmax
