// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic measurements on synthetic traces of known shape, with and without noise, on the
// whole capture and between two time cursors, and the texts the table and command line show.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/measurements.h"

namespace velmax {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Trace(std::size_t count, const std::function<double(std::size_t)>& level,
                         double noise_sigma = 0.0, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, noise_sigma > 0 ? noise_sigma : 1.0);
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(level(i) + (noise_sigma > 0 ? noise(random) : 0.0));
  }
  return samples;
}

// Samples per period p, high for the first duty * p of each period.
double Square(std::size_t i, double period, double duty, double low, double high) {
  const double phase = std::fmod(static_cast<double>(i), period) / period;
  return phase < duty ? high : low;
}

struct Expected {
  double value;
  double tolerance;
};

struct Case {
  const char* name;
  std::vector<float> samples;
  double rate;
  Expected maximum, minimum, vpp, mean, rms;
  // Negative frequency: the trace has none (nor period nor duty).
  Expected frequency, duty;
};

std::vector<Case> Cases() {
  const double rate = 1e6;  // "1M"
  const std::size_t n = 16384;
  // 1 kHz sine, amplitude 2.5 V about 0.5 V, 16 whole periods (mean and RMS exact).
  const std::size_t sine_samples = 16000;
  auto sine = [](std::size_t i) { return 0.5 + 2.5 * std::sin(2 * kPi * 1000.0 * i / 1e6); };
  auto square = [](std::size_t i) { return Square(i, 100, 0.25, 0.0, 3.3); };
  const double sine_rms = std::sqrt(0.25 + 2.5 * 2.5 / 2);
  return {
      {"sine",
       Trace(sine_samples, sine),
       rate,
       {3.0, 1e-4},
       {-2.0, 1e-4},
       {5.0, 1e-4},
       {0.5, 0.03},
       {sine_rms, 0.01},
       {1000.0, 0.01},
       {50.0, 0.01}},
      {"sine with noise",
       Trace(sine_samples, sine, 0.05),
       rate,
       {3.0, 0.25},
       {-2.0, 0.25},
       {5.0, 0.5},
       {0.5, 0.03},
       {sine_rms, 0.02},
       {1000.0, 2.0},
       {50.0, 0.5}},
      {"square 25 %",
       Trace(n, square),
       rate,
       {3.3, 1e-6},
       {0.0, 1e-6},
       {3.3, 1e-6},
       {3.3 * 0.25, 0.002},
       {3.3 * 0.5, 0.002},
       {10000.0, 1e-6},
       {25.0, 1e-6}},
      {"square 25 % with noise",
       Trace(n, square, 0.03),
       rate,
       {3.3, 0.15},
       {0.0, 0.15},
       {3.3, 0.3},
       {3.3 * 0.25, 0.01},
       {3.3 * 0.5, 0.01},
       {10000.0, 1.0},
       {25.0, 0.2}},
      {"slow square 70 % at 100 Sa/s",
       Trace(2048, [](std::size_t i) { return Square(i, 40, 0.7, -1.0, 4.0); }),
       100.0,
       {4.0, 1e-6},
       {-1.0, 1e-6},
       {5.0, 1e-6},
       {2.5, 0.05},
       {std::sqrt(0.7 * 16 + 0.3), 0.05},
       {2.5, 1e-6},
       {70.0, 1e-6}},
      {"DC",
       Trace(n, [](std::size_t) { return 1.234; }),
       rate,
       {1.234, 1e-6},
       {1.234, 1e-6},
       {0.0, 0.0},
       {1.234, 1e-6},
       {1.234, 1e-6},
       {-1, 0},
       {-1, 0}},
      {"DC with noise",
       Trace(
           n, [](std::size_t) { return -0.8; }, 0.002),
       rate,
       {-0.8, 0.01},
       {-0.8, 0.01},
       {0.0, 0.02},
       {-0.8, 1e-4},
       {0.8, 1e-4},
       // Noise alone still crosses its own mid level: any frequency may come out, so
       // only the levels are checked.
       {-2, 0},
       {-2, 0}},
      {"one period only",
       Trace(1000, sine),
       rate,
       {3.0, 1e-4},
       {-2.0, 1e-4},
       {5.0, 1e-4},
       {0.5, 0.01},
       {sine_rms, 0.01},
       {-1, 0},
       {-1, 0}},
  };
}

TEST(Measurements, SyntheticTraces) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const ChannelMeasurements m = MeasureChannel(c.samples.data(), c.samples.size(), c.rate);
    EXPECT_EQ(m.samples, c.samples.size());
    EXPECT_NEAR(m.maximum, c.maximum.value, c.maximum.tolerance);
    EXPECT_NEAR(m.minimum, c.minimum.value, c.minimum.tolerance);
    EXPECT_NEAR(m.vpp, c.vpp.value, c.vpp.tolerance);
    EXPECT_NEAR(m.mean, c.mean.value, c.mean.tolerance);
    EXPECT_NEAR(m.rms, c.rms.value, c.rms.tolerance);
    if (c.frequency.value == -2) continue;
    if (c.frequency.value < 0) {
      EXPECT_FALSE(m.frequency_hz.has_value());
      EXPECT_FALSE(m.period_us.has_value());
      EXPECT_FALSE(m.duty_cycle_percent.has_value());
      continue;
    }
    ASSERT_TRUE(m.frequency_hz.has_value());
    ASSERT_TRUE(m.period_us.has_value());
    ASSERT_TRUE(m.duty_cycle_percent.has_value());
    EXPECT_NEAR(*m.frequency_hz, c.frequency.value, c.frequency.tolerance);
    EXPECT_NEAR(*m.period_us, 1e6 / c.frequency.value, 1e6 / c.frequency.value * 1e-3);
    EXPECT_NEAR(*m.duty_cycle_percent, c.duty.value, c.duty.tolerance);
  }
}

TEST(Measurements, WindowBetweenCursorsPicksTheSamplesInside) {
  struct WindowCase {
    double t1, t2, rate;
    std::size_t count;
    std::size_t first, length;
  };
  const WindowCase cases[] = {
      {100, 350.6, 1e6, 1024, 100, 251},  // 100 .. 350 us at 1 us per sample
      {350.6, 100, 1e6, 1024, 100, 251},  // either order
      {-50, 20, 1e6, 1024, 0, 21},        // clipped at the start
      {1000, 5000, 1e6, 1024, 1000, 24},  // and at the end
      {2000, 3000, 1e6, 1024, 0, 0},      // past the capture
      {10.2, 10.8, 1e6, 1024, 0, 0},      // between two samples
      {0.05, 0.15, 20e6, 1024, 1, 3},     // 20M: 0.05 us steps land on samples 1..3
      {0, 0, 1e6, 1024, 0, 1},            // both on sample 0
  };
  for (const WindowCase& c : cases) {
    const SampleWindow w = WindowBetweenCursors(c.t1, c.t2, c.count, c.rate);
    EXPECT_EQ(w.first, c.length == 0 ? 0 : c.first) << c.t1 << " .. " << c.t2;
    EXPECT_EQ(w.count, c.length) << c.t1 << " .. " << c.t2;
  }
}

TEST(Measurements, BetweenCursorsMeasuresOnlyTheWindow) {
  // 1 kHz square for the first 8192 us, then 2.0 V DC.
  const auto samples =
      Trace(16384, [](std::size_t i) { return i < 8192 ? Square(i, 1000, 0.5, 0.0, 5.0) : 2.0; });
  const SampleWindow square = WindowBetweenCursors(0, 8000, samples.size(), 1e6);
  const ChannelMeasurements a = MeasureChannel(samples.data() + square.first, square.count, 1e6);
  ASSERT_TRUE(a.frequency_hz.has_value());
  EXPECT_NEAR(*a.frequency_hz, 1000.0, 1e-6);
  EXPECT_NEAR(*a.duty_cycle_percent, 50.0, 1e-6);
  EXPECT_EQ(a.samples, 8001u);

  const SampleWindow flat = WindowBetweenCursors(12000, 9000, samples.size(), 1e6);
  const ChannelMeasurements b = MeasureChannel(samples.data() + flat.first, flat.count, 1e6);
  EXPECT_EQ(b.vpp, 0.0);
  EXPECT_FLOAT_EQ(static_cast<float>(b.mean), 2.0f);
  EXPECT_FALSE(b.frequency_hz.has_value());

  // The whole capture sees both parts.
  const ChannelMeasurements whole = MeasureChannel(samples.data(), samples.size(), 1e6);
  // 4192 of the first 8192 samples are high (8 periods and a high part of the ninth).
  EXPECT_NEAR(whole.mean, (5.0 * 4192 + 2.0 * 8192) / 16384, 1e-6);
}

TEST(Measurements, TextsOfTheTable) {
  const auto samples = Trace(16384, [](std::size_t i) { return Square(i, 100, 0.25, 0.0, 3.3); });
  const ChannelMeasurements m = MeasureChannel(samples.data(), samples.size(), 1e6);
  // An edge within one sample: 10 % and 90 % fall 0.8 of a sample apart.
  const char* expected[kMeasurementRows] = {
      "3.300V", "0.000V",    "3.300V",    "0.826V",   "1.651V",   "10.000kHz", "0.100ms",
      "25.0%",  "800.000ns", "800.000ns", "25.000us", "75.000us", "0.0%",      "0.0%"};
  for (int row = 0; row < kMeasurementRows; ++row) {
    EXPECT_EQ(MeasurementText(m, static_cast<MeasurementRow>(row), "V"), expected[row])
        << kMeasurementCaptions[row];
  }
  EXPECT_EQ(MeasurementText(m, MeasurementRow::Maximum, "mA"), "3.300mA");

  const auto slow = Trace(4096, [](std::size_t i) { return Square(i, 2000, 0.5, -1, 1); });
  const ChannelMeasurements s = MeasureChannel(slow.data(), slow.size(), 1e6);
  EXPECT_EQ(MeasurementText(s, MeasurementRow::Frequency, "V"), "500.000Hz");
  EXPECT_EQ(MeasurementText(s, MeasurementRow::Period, "V"), "2.000ms");
  const ChannelMeasurements fast = MeasureChannel(slow.data(), slow.size(), 20e6);
  EXPECT_EQ(MeasurementText(fast, MeasurementRow::Frequency, "V"), "10.000kHz");
  const auto quick = Trace(4096, [](std::size_t i) { return Square(i, 4, 0.5, -1, 1); });
  const ChannelMeasurements q = MeasureChannel(quick.data(), quick.size(), 20e6);
  EXPECT_EQ(MeasurementText(q, MeasurementRow::Frequency, "V"), "5.000MHz");
  EXPECT_EQ(MeasurementText(q, MeasurementRow::Period, "V"), "0.200us");

  const ChannelMeasurements none = MeasureChannel(samples.data(), 0, 1e6);
  for (int row = 0; row < kMeasurementRows; ++row) {
    EXPECT_EQ(MeasurementText(none, static_cast<MeasurementRow>(row), "V"), "--");
  }
  const std::vector<float> dc(100, 1.5f);
  const ChannelMeasurements flat = MeasureChannel(dc.data(), dc.size(), 1e6);
  EXPECT_EQ(MeasurementText(flat, MeasurementRow::Vpp, "V"), "0.000V");
  EXPECT_EQ(MeasurementText(flat, MeasurementRow::Frequency, "V"), "--");
  EXPECT_EQ(MeasurementText(flat, MeasurementRow::DutyCycle, "V"), "--");
}

// Rise and fall time, pulse widths, overshoot and undershoot of shapes whose values are known;
// a negative expectation: the measurement does not exist.
TEST(Measurements, PulsesOfKnownShape) {
  // Period 200 samples at 1 us: a 20-sample ramp up from 0 to 2 V, 80 high, a 20-sample ramp
  // down, 80 low. 10 % to 90 % of a ramp is 16 samples; 50 % to 50 % is 100 each way.
  auto trapezoid = [](std::size_t i) {
    const double k = static_cast<double>(i % 200);
    const double share = k < 20 ? k / 20 : k < 100 ? 1 : k < 120 ? 1 - (k - 100) / 20 : 0;
    return 2.0 * share;
  };
  // A square of 0 to 1 V (period 200, half high) that rings: the three samples after a rise
  // at 1.2 V, after a fall at -0.1 V.
  auto ringing = [](std::size_t i) {
    const std::size_t k = i % 200;
    if (k < 100) return k < 3 ? 1.2 : 1.0;
    return k < 103 ? -0.1 : 0.0;
  };
  // A 1 kHz sine at 1M: from 10 % to 90 % is 2 asin(0.8) / 2 pi of the period.
  const double sine_rise = 2 * std::asin(0.8) / (2 * kPi) * 1000.0;
  auto sine = [](std::size_t i) { return std::sin(2 * kPi * 1000.0 * i / 1e6); };
  struct PulseCase {
    const char* name;
    std::vector<float> samples;
    Expected rise, fall, positive, negative, overshoot, undershoot;
  };
  const PulseCase cases[] = {
      // The top takes in the last ramp samples near it: a hair under 2 V, well within a sample.
      {"trapezoid",
       Trace(4000, trapezoid),
       {16, 0.1},
       {16, 0.1},
       {100, 1e-6},
       {100, 1e-6},
       {0, 0.2},
       {0, 0.2}},
      {"trapezoid with noise",
       Trace(4000, trapezoid, 0.01),
       {16, 1},
       {16, 1},
       {100, 1},
       {100, 1},
       {2.5, 2.5},
       {2.5, 2.5}},
      // 90 % is crossed between the last low sample (0) and the first ringing one (1.2).
      {"ringing square",
       Trace(4000, ringing),
       {(0.9 - 0.1) / 1.2, 1e-6},
       {(0.9 - 0.1) / 1.1, 1e-6},
       {100, 0.1},
       {100, 0.1},
       {20, 1e-4},
       {10, 1e-4}},
      // A sine has no plateau: its top lies a little under the crest, so its 10 % to 90 %
      // span is a little shorter than that of the crests and its "overshoot" a few percent.
      {"sine",
       Trace(16000, sine),
       {sine_rise, sine_rise * 0.06},
       {sine_rise, sine_rise * 0.06},
       {500, 1},
       {500, 1},
       {2, 2},
       {2, 2}},
      // One rising edge: a rise time, no fall and no width.
      {"one step",
       Trace(1000, [](std::size_t i) { return i < 500 ? 0.0 : 1.0; }),
       {0.8, 1e-6},
       {-1, 0},
       {-1, 0},
       {-1, 0},
       {0, 1e-6},
       {0, 1e-6}},
      {"DC",
       Trace(1000, [](std::size_t) { return 0.7; }),
       {-1, 0},
       {-1, 0},
       {-1, 0},
       {-1, 0},
       {-1, 0},
       {-1, 0}},
  };
  for (const PulseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ChannelMeasurements m = MeasureChannel(c.samples.data(), c.samples.size(), 1e6);
    const std::pair<std::optional<double>, Expected> checks[] = {
        {m.rise_time_us, c.rise},           {m.fall_time_us, c.fall},
        {m.positive_width_us, c.positive},  {m.negative_width_us, c.negative},
        {m.overshoot_percent, c.overshoot}, {m.undershoot_percent, c.undershoot}};
    for (const auto& [value, expected] : checks) {
      if (expected.value < 0) {
        EXPECT_FALSE(value.has_value());
      } else {
        ASSERT_TRUE(value.has_value());
        EXPECT_NEAR(*value, expected.value, expected.tolerance);
      }
    }
  }
  const auto dc = Trace(100, [](std::size_t) { return 0.7; });
  const ChannelMeasurements flat = MeasureChannel(dc.data(), dc.size(), 1e6);
  EXPECT_EQ(MeasurementText(flat, MeasurementRow::RiseTime, "V"), "--");
  EXPECT_EQ(MeasurementText(flat, MeasurementRow::Overshoot, "V"), "--");
}

// A steady level with the front end's noise has no frequency; a signal just above the floor
// has one. The floor follows the channel's range (2 % of its full scale).
TEST(Measurements, NoiseFloorOfTheRange) {
  struct FloorCase {
    const char* name;
    double amplitude;  // peak to peak of the square, V
    double noise;      // sigma of the noise, V
    int range;         // range item
    bool has_frequency;
  };
  const FloorCase cases[] = {
      {"steady 3 V, noise of the 13.8 V range", 0.0, 0.02, 0, false},
      {"50 mV square in the 13.8 V range", 0.05, 0.002, 0, false},
      {"50 mV square in the 800 mV range", 0.05, 0.002, 4, true},
      {"1 V square in the 13.8 V range", 1.0, 0.02, 0, true},
  };
  for (const FloorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto samples = Trace(
        16384, [&](std::size_t i) { return 3.0 + Square(i, 200, 0.5, 0, c.amplitude); }, c.noise);
    const double full_scale = ChannelFullScale(1, 0, c.range, 0);
    const ChannelMeasurements m = MeasureChannel(samples.data(), samples.size(), 1e6, full_scale);
    EXPECT_NEAR(m.mean, 3.0 + c.amplitude / 2, 0.01);  // the levels are measured either way
    EXPECT_EQ(m.frequency_hz.has_value(), c.has_frequency);
    EXPECT_EQ(m.period_us.has_value(), c.has_frequency);
    EXPECT_EQ(m.duty_cycle_percent.has_value(), c.has_frequency);
    if (c.has_frequency) {
      EXPECT_NEAR(*m.frequency_hz, 5000.0, 1.0);
    } else {
      EXPECT_EQ(MeasurementText(m, MeasurementRow::Frequency, "V"), "--");
      EXPECT_EQ(MeasurementText(m, MeasurementRow::Period, "V"), "--");
      EXPECT_EQ(MeasurementText(m, MeasurementRow::DutyCycle, "V"), "--");
    }
  }
  // Without a full scale there is no floor: the noise of a steady level crosses its mid level.
  const auto steady = Trace(
      16384, [](std::size_t) { return 3.0; }, 0.02);
  EXPECT_TRUE(MeasureChannel(steady.data(), steady.size(), 1e6).frequency_hz.has_value());
  // The full scales: the range's half span; CH1 in the high-side current mode, its mA range.
  EXPECT_EQ(ChannelFullScale(1, 0, 7, 1), 0.1);
  EXPECT_EQ(ChannelFullScale(2, 1, 1, 0), 6.4);
  EXPECT_EQ(ChannelFullScale(1, 1, 1, 0), 120.0);
  EXPECT_EQ(ChannelFullScale(1, 1, 1, 1), 1200.0);
}

// Periods on either side of a unit's step read in one unit at one rate: two channels (or two
// captures) of a 1 kHz signal that jitters about 1 ms do not read "999.900us" and "1.000ms".
TEST(Measurements, PeriodKeepsOneUnitAtARate) {
  struct UnitCase {
    double rate;
    double period_samples;
    const char* text;
  };
  const UnitCase cases[] = {
      {1e6, 999.9, "1.000ms"},   {1e6, 1000.1, "1.000ms"}, {1e6, 50, "0.050ms"},
      {2e6, 2000, "1000.000us"}, {20e6, 4, "0.200us"},     {1e3, 10, "0.010s"},
      {100, 20, "0.200s"},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto samples = Trace(static_cast<std::size_t>(c.period_samples * 12), [&](std::size_t i) {
      return std::sin(2 * kPi * static_cast<double>(i) / c.period_samples);
    });
    const ChannelMeasurements m = MeasureChannel(samples.data(), samples.size(), c.rate, 14.0);
    EXPECT_EQ(MeasurementText(m, MeasurementRow::Period, "V"), c.text);
  }
}

}  // namespace
}  // namespace velmax
