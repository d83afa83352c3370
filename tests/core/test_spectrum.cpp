// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum on synthetic signals of known content: the level and frequency of tones on and
// between bins under every window, DC, the axis, averaging, the plan kept per length, and
// the math trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/math_trace.h"
#include "core/spectrum.h"

namespace velmax {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Tone(std::size_t n, double rate, double hz, double amplitude,
                        double offset = 0.0, double noise = 0.0, unsigned seed = 3) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = static_cast<float>(offset + amplitude * std::sin(2 * kPi * hz * i / rate + 0.3) +
                              (noise > 0 ? noise * gauss(random) : 0.0));
  }
  return x;
}

double Db(double ratio) { return 20 * std::log10(ratio); }

TEST(Spectrum, ToneLevelAndFrequencyUnderEveryWindow) {
  const double rate = 1e6;
  const std::size_t n = 16384;  // bins of 61.035 Hz: 1 kHz falls at bin 16.38
  const double amplitude = 2.5;
  const double expected_rms = amplitude / std::sqrt(2.0);
  struct Case {
    SpectrumWindow window;
    double on_bin_db;  // level error allowed on the bin's own reading, tone on a bin
  };
  const Case cases[] = {{SpectrumWindow::Rectangular, 0.01},
                        {SpectrumWindow::Hann, 0.01},
                        {SpectrumWindow::Hamming, 0.01},
                        {SpectrumWindow::BlackmanHarris, 0.01},
                        {SpectrumWindow::FlatTop, 0.01}};
  SpectrumAnalyzer analyzer;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.window));
    Spectrum s;
    // On bin 16 exactly: the bin itself reads the tone's RMS.
    const double on_bin_hz = 16 * rate / n;
    std::vector<float> x = Tone(n, rate, on_bin_hz, amplitude, 0.7);
    analyzer.Transform(x.data(), n, rate, c.window, s);
    ASSERT_EQ(s.rms.size(), n / 2 + 1);
    EXPECT_DOUBLE_EQ(s.bin_hz, rate / n);
    EXPECT_DOUBLE_EQ(s.FrequencyOf(s.rms.size() - 1), rate / 2);
    EXPECT_NEAR(Db(s.rms[16] / expected_rms), 0.0, c.on_bin_db);
    EXPECT_NEAR(s.rms[0], 0.7, 0.7 * 0.01);  // the offset is DC's own level
    std::optional<SpectrumPeak> peak = FindSpectrumPeak(s);
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->bin, 16u);
    EXPECT_NEAR(Db(peak->rms / expected_rms), 0.0, 0.05);

    // Between bins, with noise: the peak still reads the tone within a bin and 0.5 dB.
    x = Tone(n, rate, 1000.0, amplitude, 0.7, 0.02);
    analyzer.Transform(x.data(), n, rate, c.window, s);
    peak = FindSpectrumPeak(s);
    ASSERT_TRUE(peak);
    EXPECT_NEAR(peak->frequency_hz, 1000.0, s.bin_hz);
    EXPECT_NEAR(Db(peak->rms / expected_rms), 0.0,
                c.window == SpectrumWindow::Rectangular ? 0.8 : 0.5);
  }
  EXPECT_EQ(analyzer.PlansMade(), 1);  // one length, one plan, whatever the window
}

// The shape of each window, in the textbook values at its ends and its middle (the level of a
// tone is normalised away, so two coefficients swapped would still give the right level) and
// the leakage it leaves: the highest side lobe of a tone halfway between two bins.
TEST(Spectrum, EveryWindowHasItsShapeAndItsSideLobes) {
  const struct {
    SpectrumWindow window;
    double end;
    double highest_side_lobe_db;  // below the tone's level
  } windows[] = {
      {SpectrumWindow::Rectangular, 1.0, 13.3},  {SpectrumWindow::Hann, 0.0, 31.5},
      {SpectrumWindow::Hamming, 0.08, 42.7},     {SpectrumWindow::BlackmanHarris, 6e-5, 92.0},
      {SpectrumWindow::FlatTop, -4.21e-4, 93.0},
  };
  constexpr std::size_t kCount = 4096;
  for (const auto& w : windows) {
    SCOPED_TRACE(static_cast<int>(w.window));
    const std::vector<double> c = WindowCoefficients(w.window, kCount);
    ASSERT_EQ(c.size(), kCount);
    EXPECT_NEAR(c[0], w.end, 1e-5);
    EXPECT_NEAR(c[kCount / 2], 1.0, 1e-6);
    for (std::size_t n = 1; n < kCount / 2; n += 97) EXPECT_NEAR(c[n], c[kCount - n], 1e-9);

    // The side lobes of the window's own transform, found on a fine grid beyond the main lobe.
    const auto level = [&](double bins) {
      double re = 0;
      double im = 0;
      for (std::size_t n = 0; n < kCount; ++n) {
        const double phase = 2 * kPi * bins * static_cast<double>(n) / kCount;
        re += c[n] * std::cos(phase);
        im += c[n] * std::sin(phase);
      }
      return std::hypot(re, im);
    };
    const double peak = level(0.0);
    double highest = 0;
    for (double bins = static_cast<double>(MainLobeBins(w.window)); bins < 40; bins += 0.05) {
      highest = std::max(highest, level(bins));
    }
    EXPECT_NEAR(-Db(highest / peak), w.highest_side_lobe_db, 1.5);
  }
}

TEST(Spectrum, PlanKeptPerLengthAndOddLengthsWork) {
  SpectrumAnalyzer analyzer;
  Spectrum s;
  for (std::size_t n : {1024u, 1024u, 1000u, 1000u, 1024u}) {
    const std::vector<float> x = Tone(n, 1e5, 5000.0, 1.0);
    analyzer.Transform(x.data(), n, 1e5, SpectrumWindow::Hann, s);
    ASSERT_EQ(s.rms.size(), n / 2 + 1);
    const std::optional<SpectrumPeak> peak = FindSpectrumPeak(s);
    ASSERT_TRUE(peak);
    EXPECT_NEAR(peak->frequency_hz, 5000.0, s.bin_hz);
  }
  EXPECT_EQ(analyzer.PlansMade(), 3);
  // Nothing to transform: empty, no peak.
  analyzer.Transform(nullptr, 0, 1e5, SpectrumWindow::Hann, s);
  EXPECT_TRUE(s.Empty());
  EXPECT_FALSE(FindSpectrumPeak(s));
  const std::vector<float> flat(256, 1.0f);
  analyzer.Transform(flat.data(), flat.size(), 1e5, SpectrumWindow::Rectangular, s);
  EXPECT_FALSE(FindSpectrumPeak(s));  // DC only: no tone
}

TEST(Spectrum, AveragingLowersTheNoiseAndRestartsOnAnotherCapture) {
  const double rate = 1e6;
  const std::size_t n = 4096;
  ChannelSpectrum channel;
  SpectrumSettings settings;
  settings.averages = 8;
  auto spread = [](const Spectrum& s) {
    // Standard deviation of the noise floor's power, far from the tone.
    double sum = 0, sq = 0;
    std::size_t k = 0;
    for (std::size_t b = 1000; b < 2000; ++b, ++k) {
      const double p = s.rms[b] * s.rms[b];
      sum += p;
      sq += p * p;
    }
    const double mean = sum / k;
    return std::sqrt(sq / k - mean * mean) / mean;
  };
  double single_spread = 0;
  for (int i = 0; i < 8; ++i) {
    const std::vector<float> x = Tone(n, rate, 10000.0, 1.0, 0.0, 0.05, 10 + i);
    const Spectrum& s = channel.Update(x.data(), n, rate, settings);
    EXPECT_EQ(s.averaged, i + 1);
    if (i == 0) single_spread = spread(s);
  }
  // Power noise of one spectrum spreads about as much as its mean; of 8, about 1/sqrt(8).
  EXPECT_LT(spread(channel.Last()), single_spread * 0.6);
  const std::optional<SpectrumPeak> peak = FindSpectrumPeak(channel.Last());
  ASSERT_TRUE(peak);
  EXPECT_NEAR(Db(peak->rms / std::sqrt(0.5)), 0.0, 0.5);

  // The ring keeps 8: a ninth still averages 8.
  std::vector<float> x = Tone(n, rate, 10000.0, 1.0, 0.0, 0.05, 99);
  EXPECT_EQ(channel.Update(x.data(), n, rate, settings).averaged, 8);
  // Another rate, another window or another count starts afresh.
  EXPECT_EQ(channel.Update(x.data(), n, rate * 2, settings).averaged, 1);
  settings.window = SpectrumWindow::FlatTop;
  EXPECT_EQ(channel.Update(x.data(), n, rate * 2, settings).averaged, 1);
  EXPECT_EQ(channel.Update(x.data(), n, rate * 2, settings).averaged, 2);
  settings.averages = 4;
  EXPECT_EQ(channel.Update(x.data(), n, rate * 2, settings).averaged, 1);
}

TEST(Spectrum, LevelTextsAndWindowNames) {
  EXPECT_EQ(SpectrumLevelText(1.0, SpectrumUnit::Dbv), "0.00dBV");
  EXPECT_EQ(SpectrumLevelText(0.1, SpectrumUnit::Dbv), "-20.00dBV");
  EXPECT_EQ(SpectrumLevelText(0.0, SpectrumUnit::Dbv), "-200.00dBV");
  EXPECT_EQ(SpectrumLevelText(1.7677669, SpectrumUnit::Volts), "1.7678V");
  EXPECT_EQ(SpectrumLevelText(0.012, SpectrumUnit::Volts), "12.000mV");
  EXPECT_EQ(SpectrumLevelText(0.5, SpectrumUnit::Volts, "mA"), "500.000mmA");
  EXPECT_EQ(SpectrumWindowIndex("flattop"), static_cast<int>(SpectrumWindow::FlatTop));
  EXPECT_EQ(SpectrumWindowIndex("汉宁"), static_cast<int>(SpectrumWindow::Hann));
  EXPECT_EQ(SpectrumWindowIndex("kaiser"), -1);
}

TEST(MathTrace, EachOperationSampleForSampleAndItsUnit) {
  const std::vector<float> a = {1.5f, -2.25f, 0.1f, 3.0f};
  const std::vector<float> b = {0.5f, 0.75f, 0.2f, -1.0f};
  std::vector<float> out;
  ComputeMathTrace(MathOperation::Sum, a.data(), b.data(), a.size(), out);
  EXPECT_EQ(out, (std::vector<float>{2.0f, -1.5f, 0.1f + 0.2f, 2.0f}));
  ComputeMathTrace(MathOperation::Difference, a.data(), b.data(), a.size(), out);
  EXPECT_EQ(out, (std::vector<float>{1.0f, -3.0f, 0.1f - 0.2f, 4.0f}));
  ComputeMathTrace(MathOperation::Product, a.data(), b.data(), a.size(), out);
  EXPECT_EQ(out, (std::vector<float>{0.75f, -1.6875f, 0.1f * 0.2f, -3.0f}));
  ComputeMathTrace(MathOperation::Off, a.data(), b.data(), a.size(), out);
  EXPECT_TRUE(out.empty());
  ComputeMathTrace(MathOperation::Sum, a.data(), nullptr, a.size(), out);
  EXPECT_TRUE(out.empty());  // a channel that was not drawn has nothing to add

  EXPECT_EQ(MathUnit(MathOperation::Difference, "V", "V"), "V");
  EXPECT_EQ(MathUnit(MathOperation::Product, "V", "V"), "V²");
  EXPECT_EQ(MathUnit(MathOperation::Product, "mA", "V"), "mA·V");
  EXPECT_EQ(MathUnit(MathOperation::Sum, "mA", "V"), "mA/V");
}

}  // namespace
}  // namespace velmax
