// SPDX-License-Identifier: GPL-3.0-or-later
// The network analyzer's arithmetic: sweep frequencies and their refusals, the capture plan of
// each point, the sine fit on captures that hold no whole number of periods, the ranges, the
// -3 dB corner of a first-order response, and the CSV file.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "core/bode.h"
#include "core/scope_tables.h"

namespace velmax::bode {
namespace {

// Feeds the analyzer's functions computed input and compares the results with values known from
// theory, with no device involved. The tests share no state and can run in any order; the noise
// comes from a seeded generator, so a failure repeats. PlanCapture supplies the sample count for
// the synthetic tones that FitTone measures. FirstOrder turns SweepFrequencies into ideal filter
// points, which the corner and CSV tests then consume.
constexpr double kPi = 3.14159265358979323846;

TEST(BodeSweep, EndsArePlayedAndSpacingIsEvenOnItsAxis) {
  // 31 points make 30 steps over three decades, ten to a decade, so index 10 must land on 1000 and
  // index 20 on 10000.
  const std::vector<int> log = SweepFrequencies(100, 100000, 31, Spacing::kLog);
  ASSERT_EQ(log.size(), 31u);
  EXPECT_EQ(log.front(), 100);
  EXPECT_EQ(log[10], 1000);
  EXPECT_EQ(log[20], 10000);
  EXPECT_EQ(log.back(), 100000);
  const std::vector<int> linear = SweepFrequencies(1000, 2000, 11, Spacing::kLinear);
  ASSERT_EQ(linear.size(), 11u);
  for (std::size_t k = 0; k < linear.size(); ++k) EXPECT_EQ(linear[k], 1000 + 100 * int(k));
  // A dense log sweep at the bottom rounds onto the same hertz: each is played once.
  const std::vector<int> dense = SweepFrequencies(1, 10, 100, Spacing::kLog);
  // Only ten whole hertz lie from 1 to 10, so the 100 requested points shrink to 10 and callers
  // cannot count on getting as many as they asked for.
  EXPECT_EQ(dense.size(), 10u);
  EXPECT_EQ(dense.back(), 10);
}

TEST(BodeSweep, RefusesWhatTheGeneratorCannotPlayNamingTheValue) {
  // In order: equal ends, reversed ends, a start of 0, a stop above 100000, a single point and
  // 1001 points. The message has to quote the offending value.
  struct Case {
    int start, stop, points;
    const char* named;
  } cases[] = {{1000, 1000, 10, "1000"},   {2000, 100, 10, "2000"},
               {0, 100, 10, "0 Hz"},       {100, 100001, 10, "100001"},
               {100, 1000, 1, "points 1"}, {100, 1000, 1001, "points 1001"}};
  for (const Case& c : cases) {
    try {
      SweepFrequencies(c.start, c.stop, c.points, Spacing::kLog);
      ADD_FAILURE() << c.named << " was accepted";
    } catch (const SweepError& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
}

TEST(BodeCapture, EachPointHasEnoughSamplesPerPeriodAndSeveralWholePeriods) {
  for (const int hz : {1, 7, 100, 333, 1000, 4321, 10000, 65432, 100000}) {
    const CapturePlan plan = PlanCapture(hz);
    const double rate = scope::SampleRate(plan.rate_index);
    EXPECT_GE(rate / hz, kSamplesPerPeriod) << hz;
    EXPECT_GE(plan.periods, kFewestPeriods) << hz;
    EXPECT_LE(plan.used, plan.samples) << hz;
    // `used` spans the whole periods to within a sample.
    EXPECT_NEAR(plan.used * hz / rate, plan.periods, hz / rate) << hz;
  }
}

// A tone at a frequency that falls between DFT bins, with an offset, a harmonic and noise:
// the fit at the known frequency finds amplitude and phase where a bin would not.
TEST(BodeFit, FindsAmplitudeAndPhaseOffTheBinGrid) {
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 0.01);
  struct Case {
    double hz, rate, amplitude, phase_deg;
  } cases[] = {{1234, 50000, 1.0, -45}, {100, 5000, 0.05, 170}, {99999, 5e6, 2.5, -179}};
  for (const Case& c : cases) {
    // The plan lends only its length here; the tone is generated and fitted at c.rate, and those
    // two must agree.
    const CapturePlan plan = PlanCapture(static_cast<int>(c.hz));
    std::vector<float> samples(plan.samples);
    for (std::size_t k = 0; k < samples.size(); ++k) {
      const double angle = 2 * kPi * c.hz * k / c.rate;
      samples[k] =
          static_cast<float>(0.3 + c.amplitude * std::cos(angle + c.phase_deg * kPi / 180) +
                             0.1 * c.amplitude * std::cos(3 * angle) + noise(random));
    }
    const Tone tone = FitTone(samples.data(), samples.size(), c.rate, c.hz);
    // The fixed 0.002 keeps the bound above the noise for small tones: an amplitude of 0.05 may be
    // off by 0.003.
    EXPECT_NEAR(tone.amplitude, c.amplitude, 0.02 * c.amplitude + 0.002) << c.hz;
    // Wrapping the difference matters near the seam: 179.5 found for -179 is 1.5 degrees off, not
    // 358.5.
    EXPECT_NEAR(WrapDegrees(tone.phase_deg - c.phase_deg), 0.0, 1.0) << c.hz;
    EXPECT_NEAR(tone.offset, 0.3, 0.01) << c.hz;
  }
}

TEST(BodeFit, PhaseWrapsAndLevelsUnderTheFloorReadEmpty) {
  EXPECT_DOUBLE_EQ(WrapDegrees(190), -170);
  EXPECT_DOUBLE_EQ(WrapDegrees(-180), 180);
  EXPECT_DOUBLE_EQ(WrapDegrees(-350), 10);
  Tone reference{1.0, 170.0, 0, 1.0};
  Tone response{0.5, -170.0, 0, 0.5};
  const Point point = Compare(1000, reference, 3, response, 4);
  EXPECT_NEAR(*point.gain_db, -6.02, 0.01);
  EXPECT_NEAR(*point.phase_deg, 20.0, 1e-9);  // the short way round, not -340
  const Tone quiet{1e-4, 0, 0, 1e-4};
  const Point lost = Compare(1000, reference, 3, quiet, 7);
  EXPECT_FALSE(lost.response_volts.has_value());
  EXPECT_FALSE(lost.gain_db.has_value());
  EXPECT_FALSE(lost.phase_deg.has_value());
}

TEST(BodeRange, TheNarrowestRangeWithHeadroomAndClipsAtTheSpan) {
  EXPECT_EQ(RangeForPeak(20.0), 0);
  EXPECT_EQ(RangeForPeak(1.0), 3);   // 1.6 V
  // 80 % of 1.6 V is 1.28 V, so a peak of 1.3 moves to the next wider range, which has the lower
  // index.
  EXPECT_EQ(RangeForPeak(1.3), 2);   // over 80 % of 1.6 V
  EXPECT_EQ(RangeForPeak(0.01), 7);  // 0.1 V
  const std::vector<float> inside = {0.1f, -1.5f, 1.5f};
  EXPECT_FALSE(Clipped(inside.data(), inside.size(), 3));
  // A single sample at the span, 1.6 V on index 3, is enough to count as clipped.
  const std::vector<float> flat = {0.1f, 1.6f, -0.2f};
  EXPECT_TRUE(Clipped(flat.data(), flat.size(), 3));
}

std::vector<Point> FirstOrder(double corner_hz, bool high_pass, int points) {
  std::vector<Point> sweep;
  for (const int hz : SweepFrequencies(100, 100000, points, Spacing::kLog)) {
    // The normalized frequency is j * f / corner. At the corner it is j, so |h| is 0.707 (-3.01
    // dB) and the phase is -45 degrees for the low-pass, +45 for the high-pass.
    const std::complex<double> s(0, hz / corner_hz);
    const std::complex<double> h = high_pass ? s / (1.0 + s) : 1.0 / (1.0 + s);
    Point p;
    p.frequency_hz = hz;
    p.reference_volts = 1.0;
    p.response_volts = std::abs(h);
    p.gain_db = 20 * std::log10(std::abs(h));
    p.phase_deg = std::arg(h) * 180 / kPi;
    sweep.push_back(p);
  }
  return sweep;
}

TEST(BodeCorner, InterpolatesTheMinusThreeDecibelPointAndItsPhase) {
  for (const bool high_pass : {false, true}) {
    // 50 points over three decades lie about 15 % apart, so meeting the 1 % bound takes
    // interpolation between neighbours.
    const auto corner = FindCorner(FirstOrder(1590, high_pass, 50));
    ASSERT_TRUE(corner.has_value());
    EXPECT_NEAR(corner->frequency_hz, 1590, 0.01 * 1590) << high_pass;
    EXPECT_NEAR(corner->phase_deg, high_pass ? 45 : -45, 1.0) << high_pass;
  }
  // With the corner far above the sweep, the gain never drops by 3 dB and the result is empty.
  std::vector<Point> flat = FirstOrder(1e9, false, 10);
  EXPECT_FALSE(FindCorner(flat).has_value());
}

TEST(BodeCsv, OneLinePerPointWithEmptyValuesAsDashes) {
  // Two points are just the ends. At 100 Hz with a 1000 Hz corner the ratio is 0.1: 1 / sqrt(1.01)
  // = 0.995037, which is -0.043 dB at -5.71 degrees.
  std::vector<Point> points = FirstOrder(1000, false, 2);
  points[1].response_volts.reset();
  points[1].gain_db.reset();
  points[1].phase_deg.reset();
  points[1].rate_index = 14;
  const std::string text = CsvText(points);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "frequency_hz,gain_db,phase_deg,reference_v,response_v,rate,depth");
  EXPECT_NE(text.find("\n100,-0.043,-5.71,1,0.995037,100,1K\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n100000,--,--,1,--,5M,1K\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace velmax::bode
