// SPDX-License-Identifier: GPL-3.0-or-later
// The amplitude spectrum of one channel of a capture, on FFTW3: a window function, the real
// transform (planned once per length and reused), averaging over the last N captures, the
// peak, and the texts of frequencies and levels. The window's spectrum view, the command line
// and a reopened capture all compute it here.
//
// Levels are RMS volts of a sine at each bin (a sine of amplitude A on a bin reads A / sqrt(2),
// whatever the window; DC reads its own value), so dBV is 20 log10 of the value in volts.
// FFTW's planner is not thread-safe: a SpectrumAnalyzer is used on one thread at a time, and
// two analyzers plan on the same thread (the window's UI thread, the command line's one).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/language.h"

namespace velmax {

enum class SpectrumWindow { Rectangular, Hann, Hamming, BlackmanHarris, FlatTop };
constexpr int kSpectrumWindowCount = 5;
// The window's items and the command line's names, by the enum's order.
constexpr std::array<std::string_view, kSpectrumWindowCount> kSpectrumWindowItems = {
    VX_TEXT("矩形"), VX_TEXT("汉宁"), VX_TEXT("汉明"), VX_TEXT("布莱克曼-哈里斯"), VX_TEXT("平顶")};
constexpr std::array<std::string_view, kSpectrumWindowCount> kSpectrumWindowKeys = {
    "rectangular", "hann", "hamming", "blackman-harris", "flattop"};

enum class SpectrumUnit { Dbv, Volts };
constexpr std::array<std::string_view, 2> kSpectrumUnitItems = {"dBV", "V"};

// Averaging choices: the mean power of the last N spectra.
constexpr std::array<int, 6> kSpectrumAverageChoices = {1, 2, 4, 8, 16, 32};

// What the user chose for the spectrum view (also what a setup file keeps).
struct SpectrumSettings {
  SpectrumWindow window = SpectrumWindow::Hann;
  SpectrumUnit unit = SpectrumUnit::Dbv;
  int averages = 1;  // one of kSpectrumAverageChoices
};

// A spectrum: bins 0 .. samples / 2, bin k at k * bin_hz.
struct Spectrum {
  std::vector<double> rms;  // RMS volts per bin
  double bin_hz = 0;
  std::size_t samples = 0;  // transform length
  SpectrumWindow window = SpectrumWindow::Hann;
  double enbw_bins = 1;  // the window's equivalent noise bandwidth in bins
  int averaged = 0;      // spectra in the mean (1 without averaging)

  bool Empty() const { return rms.empty(); }
  double FrequencyOf(std::size_t bin) const { return static_cast<double>(bin) * bin_hz; }
  // The bin nearest to a frequency, held within the spectrum.
  std::size_t BinAt(double frequency_hz) const;
};

// The strongest tone away from DC: its bin, its frequency (the power-weighted centre of the
// bins of its main lobe, so a tone between two bins reads nearly its own frequency) and its
// level (the power summed over that lobe, so it reads the tone's RMS whatever the window and
// wherever the tone falls between bins).
struct SpectrumPeak {
  std::size_t bin = 0;
  double frequency_hz = 0;
  double rms = 0;
};
std::optional<SpectrumPeak> FindSpectrumPeak(const Spectrum& spectrum);

// Main-lobe half width of a window in bins.
std::size_t MainLobeBins(SpectrumWindow window);

// The window's coefficients for `count` samples (periodic form, as used for spectra).
std::vector<double> WindowCoefficients(SpectrumWindow window, std::size_t count);

// Transforms samples into spectra. Keeps one FFTW plan and its buffers for the last length,
// so a run of captures of one depth plans once.
class SpectrumAnalyzer {
 public:
  SpectrumAnalyzer();
  ~SpectrumAnalyzer();
  SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
  SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

  // Makes the plan for `count` samples now (Transform makes it when needed). Planning must
  // not run on two threads at once; once planned, analyzers may transform on threads of
  // their own.
  void Prepare(std::size_t count);

  // The spectrum of `count` samples taken at `samples_per_second`, into `out` (its storage
  // reused). Fewer than two samples, or no rate, give an empty spectrum.
  void Transform(const float* samples, std::size_t count, double samples_per_second,
                 SpectrumWindow window, Spectrum& out);

  int PlansMade() const { return plans_made_; }  // for tests: once per length

 private:
  struct Plan;
  std::unique_ptr<Plan> plan_;
  std::vector<float> window_;
  SpectrumWindow window_kind_ = SpectrumWindow::Hann;
  double window_sum_ = 0;
  double window_square_sum_ = 0;
  int plans_made_ = 0;
};

// The mean power of the last N spectra of one channel. A spectrum of another length, rate or
// window starts the mean afresh (mixing them would mean nothing).
class SpectrumAverage {
 public:
  void SetCount(int count);  // clears the history when it changes
  void Clear();
  // Adds a spectrum and leaves the mean of the kept ones in `mean`.
  void Add(const Spectrum& spectrum, Spectrum& mean);

 private:
  int count_ = 1;
  std::vector<std::vector<double>> powers_;  // ring of the last count_ power spectra
  std::vector<double> sum_;
  std::size_t next_ = 0;
  std::size_t kept_ = 0;
  std::size_t samples_ = 0;
  double bin_hz_ = 0;
  SpectrumWindow window_ = SpectrumWindow::Hann;
};

// Both steps for one channel: transform, then average.
class ChannelSpectrum {
 public:
  void Prepare(std::size_t count) { analyzer_.Prepare(count); }
  // The (averaged) spectrum of these samples with the chosen settings.
  const Spectrum& Update(const float* samples, std::size_t count, double samples_per_second,
                         const SpectrumSettings& settings);
  const Spectrum& Last() const { return mean_; }
  void Clear();
  int PlansMade() const { return analyzer_.PlansMade(); }

 private:
  SpectrumAnalyzer analyzer_;
  SpectrumAverage average_;
  Spectrum single_;
  Spectrum mean_;
};

// A level in the chosen unit: dBV (20 log10 V, -200 for nothing) or volts.
double SpectrumLevel(double rms_volts, SpectrumUnit unit);
// "-9.03dBV" or "0.3536V" ("mV" below 1 V); `level_unit` replaces "V" for a channel in mA.
std::string SpectrumLevelText(double rms, SpectrumUnit unit, std::string_view level_unit = "V");

// Item index of a window key or item text, -1 when none.
int SpectrumWindowIndex(std::string_view key_or_item);

}  // namespace velmax
