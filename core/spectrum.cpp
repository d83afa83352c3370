// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/measurements.h"

namespace velmax {
namespace {

// Turns blocks of samples into amplitude spectra, averages them as power, finds the strongest tone
// and formats levels as text. ChannelSpectrum runs the two steps in order: the analyzer windows
// and transforms a capture into a single spectrum, then the average folds that into a running
// mean. The analyzer caches its plan by length and its window by length and kind, while the
// average holds a ring of power spectra that is dropped when length, bin width or window changes.
// Peak search relies on the window kind and noise bandwidth that Transform stores beside the bins.
constexpr double kPi = 3.14159265358979323846;
// dBV of a level of nothing, so that an empty bin still has a place on the axis.
constexpr double kFloorDbv = -200.0;

// Cosine-sum coefficients a0, a1, ... of each window.
std::vector<double> CosineTerms(SpectrumWindow window) {
  switch (window) {
    case SpectrumWindow::Rectangular:
      return {1.0};
    case SpectrumWindow::Hann:
      return {0.5, 0.5};
    case SpectrumWindow::Hamming:
      return {0.54, 0.46};
    case SpectrumWindow::BlackmanHarris:
      return {0.35875, 0.48829, 0.14128, 0.01168};
    case SpectrumWindow::FlatTop:
      return {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
  }
  return {1.0};
}

}  // namespace

// Single precision, like the samples: its rounding lies far below a 16-bit converter's floor,
// and the transform takes half the time of a double one.
struct SpectrumAnalyzer::Plan {
  std::size_t length = 0;
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;

  explicit Plan(std::size_t n) : length(n) {
    in = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
    // A real input of n samples has n / 2 + 1 distinct complex outputs; the rest would be their
    // mirror images.
    out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1)));
    // FFTW_ESTIMATE plans without trial runs: a new depth is shown at once.
    plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
  }
  // The plan refers to both buffers, so it goes first. Memory from fftwf_malloc must be returned
  // through fftwf_free, not free or delete.
  ~Plan() {
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
};

// Rounds to the nearest bin: with bin_hz 10, 26 Hz gives 2.6 and so bin 3. The negated test also
// sends NaN to bin 0, and frequencies past the end land on the last bin.
std::size_t Spectrum::BinAt(double frequency_hz) const {
  if (rms.empty() || bin_hz <= 0) return 0;
  const double bin = std::round(frequency_hz / bin_hz);
  if (!(bin > 0)) return 0;
  return std::min(static_cast<std::size_t>(bin), rms.size() - 1);
}

// The half width equals the number of cosine terms of the window, so a change to CosineTerms has
// to be matched here.
std::size_t MainLobeBins(SpectrumWindow window) {
  switch (window) {
    case SpectrumWindow::Rectangular:
      return 1;
    case SpectrumWindow::Hann:
    case SpectrumWindow::Hamming:
      return 2;
    case SpectrumWindow::BlackmanHarris:
      return 4;
    case SpectrumWindow::FlatTop:
      return 5;
  }
  return 1;
}

// Sums the cosine terms with alternating signs. Dividing by count rather than count - 1 gives the
// periodic form: Hann over 4 samples is 0, 0.5, 1, 0.5, and the next 0 would open the following
// period.
std::vector<double> WindowCoefficients(SpectrumWindow window, std::size_t count) {
  const std::vector<double> terms = CosineTerms(window);
  std::vector<double> w(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double phase = 2.0 * kPi * static_cast<double>(n) / static_cast<double>(count);
    double value = 0;
    double sign = 1;
    for (std::size_t k = 0; k < terms.size(); ++k) {
      value += sign * terms[k] * std::cos(static_cast<double>(k) * phase);
      sign = -sign;
    }
    w[n] = value;
  }
  return w;
}

std::optional<SpectrumPeak> FindSpectrumPeak(const Spectrum& spectrum) {
  const std::size_t lobe = MainLobeBins(spectrum.window);
  const std::size_t bins = spectrum.rms.size();
  // The lobe about DC belongs to the mean, not to a tone.
  if (bins <= lobe + 1) return std::nullopt;
  const auto top =
      std::max_element(spectrum.rms.begin() + static_cast<long>(lobe) + 1, spectrum.rms.end());
  // Silence has no tone, and going on would divide by a power of zero below.
  if (*top <= 0) return std::nullopt;
  SpectrumPeak peak;
  peak.bin = static_cast<std::size_t>(top - spectrum.rms.begin());
  // The search began at lobe + 1, so the subtraction cannot wrap. The clamp keeps DC leakage out
  // of the sums: with Hann (lobe 2) and a peak at bin 4, bins 3 to 6 are summed.
  const std::size_t first = std::max(peak.bin - lobe, lobe + 1);
  const std::size_t last = std::min(peak.bin + lobe, bins - 1);
  double power = 0;
  double moment = 0;
  for (std::size_t k = first; k <= last; ++k) {
    const double p = spectrum.rms[k] * spectrum.rms[k];
    power += p;
    moment += p * static_cast<double>(k);
  }
  peak.frequency_hz = moment / power * spectrum.bin_hz;
  // Summing over the lobe counts the window's spreading too, and the noise bandwidth takes it out
  // again. A Hann tone centred on a bin reads r, with r / 2 on both sides: the power is 1.5 r²,
  // divided by 1.5 gives r.
  peak.rms = std::sqrt(power / spectrum.enbw_bins);
  return peak;
}

// Constructor and destructor are defined here because unique_ptr needs the complete Plan to delete
// it.
SpectrumAnalyzer::SpectrumAnalyzer() = default;
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

// Replaces the plan only when the length differs; a count below 2 leaves the present plan alone.
// Clearing the window makes the next Transform rebuild it for the new length.
void SpectrumAnalyzer::Prepare(std::size_t count) {
  if (count < 2 || (plan_ && plan_->length == count)) return;
  plan_ = std::make_unique<Plan>(count);
  ++plans_made_;
  window_.clear();
}

void SpectrumAnalyzer::Transform(const float* samples, std::size_t count, double samples_per_second,
                                 SpectrumWindow window, Spectrum& out) {
  // The output is reset before the input is checked, so a refused call leaves an empty spectrum
  // and not the bins of the previous capture.
  out.rms.clear();
  out.samples = count;
  out.window = window;
  out.averaged = 0;
  out.bin_hz = 0;
  if (samples == nullptr || count < 2 || !(samples_per_second > 0)) return;

  Prepare(count);
  // Coefficients and both sums are rebuilt together, since the scales below must belong to the
  // window applied to the samples.
  if (window_.size() != count || window_kind_ != window) {
    const std::vector<double> w = WindowCoefficients(window, count);
    window_.assign(w.begin(), w.end());
    window_kind_ = window;
    window_sum_ = 0;
    window_square_sum_ = 0;
    for (double v : w) {
      window_sum_ += v;
      window_square_sum_ += v * v;
    }
  }
  for (std::size_t n = 0; n < count; ++n) plan_->in[n] = samples[n] * window_[n];
  fftwf_execute(plan_->plan);

  const std::size_t bins = count / 2 + 1;
  out.rms.resize(bins);
  // A sine of amplitude A on bin k gives |X_k| = A * sum(w) / 2: twice that over sum(w) is
  // A, over sqrt(2) its RMS. DC (and the Nyquist bin of an even length) has no mirror half.
  const double tone_scale = std::sqrt(2.0) / window_sum_;
  const double edge_scale = 1.0 / window_sum_;
  for (std::size_t k = 0; k < bins; ++k) {
    const double re = plan_->out[k][0];
    const double im = plan_->out[k][1];
    // With 8 samples there are 5 bins and bin 4 is the Nyquist bin; with 7 there are 4 and bin 3
    // still has a mirror half.
    const bool edge = k == 0 || (count % 2 == 0 && k == bins - 1);
    out.rms[k] = std::sqrt(re * re + im * im) * (edge ? edge_scale : tone_scale);
  }
  out.bin_hz = samples_per_second / static_cast<double>(count);
  // N * sum(w²) / sum(w)²: 1 for the rectangular window, 1.5 for Hann.
  out.enbw_bins = static_cast<double>(count) * window_square_sum_ / (window_sum_ * window_sum_);
  out.averaged = 1;
}

// Counts below 1 become 1. The ring's size and wrap-around depend on count_, so history cannot be
// carried over to another count.
void SpectrumAverage::SetCount(int count) {
  count = std::max(count, 1);
  if (count == count_) return;
  count_ = count;
  Clear();
}

// Zeroing samples_ makes the next non-empty spectrum differ from the stored key, so Add takes its
// length, rate and window afresh. The chosen count stays.
void SpectrumAverage::Clear() {
  powers_.clear();
  sum_.clear();
  next_ = 0;
  kept_ = 0;
  samples_ = 0;
}

void SpectrumAverage::Add(const Spectrum& spectrum, Spectrum& mean) {
  mean.samples = spectrum.samples;
  mean.bin_hz = spectrum.bin_hz;
  mean.window = spectrum.window;
  mean.enbw_bins = spectrum.enbw_bins;
  // An empty spectrum also ends the history: later captures are not averaged with those before the
  // gap.
  if (spectrum.Empty()) {
    Clear();
    mean.rms.clear();
    mean.averaged = 0;
    return;
  }
  if (spectrum.samples != samples_ || spectrum.bin_hz != bin_hz_ || spectrum.window != window_) {
    Clear();
    samples_ = spectrum.samples;
    bin_hz_ = spectrum.bin_hz;
    window_ = spectrum.window;
  }
  const std::size_t bins = spectrum.rms.size();
  if (count_ == 1) {
    // Nothing to average: the spectrum is its own mean.
    mean.rms = spectrum.rms;
    mean.averaged = 1;
    return;
  }
  if (powers_.size() < static_cast<std::size_t>(count_)) {
    powers_.resize(static_cast<std::size_t>(count_));
  }
  sum_.resize(bins, 0.0);
  std::vector<double>& slot = powers_[next_];
  // Once the ring is full, next_ points at the oldest entry, whose power must leave the sum before
  // the slot is overwritten. With a count of 4, the fifth spectrum replaces slot 0.
  if (kept_ == static_cast<std::size_t>(count_)) {
    for (std::size_t k = 0; k < bins; ++k) sum_[k] -= slot[k];
  } else {
    ++kept_;
  }
  slot.resize(bins);
  for (std::size_t k = 0; k < bins; ++k) {
    // Powers are averaged, not RMS values: levels of 3 and 4 give sqrt((9 + 16) / 2), about 3.54.
    slot[k] = spectrum.rms[k] * spectrum.rms[k];
    sum_[k] += slot[k];
  }
  next_ = (next_ + 1) % static_cast<std::size_t>(count_);
  mean.rms.resize(bins);
  // Divides by the spectra held so far, so the mean is right while the ring is still filling.
  const double share = 1.0 / static_cast<double>(kept_);
  // max() keeps the rounding of the running sum from going below zero.
  for (std::size_t k = 0; k < bins; ++k) mean.rms[k] = std::sqrt(std::max(sum_[k] * share, 0.0));
  mean.averaged = static_cast<int>(kept_);
}

// The count is set before adding, so a changed setting takes effect with this capture. The
// returned reference is to mean_, which the next Update or Clear overwrites.
const Spectrum& ChannelSpectrum::Update(const float* samples, std::size_t count,
                                        double samples_per_second,
                                        const SpectrumSettings& settings) {
  analyzer_.Transform(samples, count, samples_per_second, settings.window, single_);
  average_.SetCount(settings.averages);
  average_.Add(single_, mean_);
  return mean_;
}

// Leaves the analyzer alone, so its plan and window serve the next capture of the same length.
void ChannelSpectrum::Clear() {
  average_.Clear();
  mean_ = Spectrum{};
}

// 1 V gives 0 dBV and 0.1 V gives -20. Zero, negative and NaN inputs take the floor before the
// logarithm, and tinier levels are held to it.
double SpectrumLevel(double rms_volts, SpectrumUnit unit) {
  if (unit == SpectrumUnit::Volts) return rms_volts;
  if (!(rms_volts > 0)) return kFloorDbv;
  return std::max(20.0 * std::log10(rms_volts), kFloorDbv);
}

// Views need not end in a null, hence the explicit lengths. In volts, 0.25 becomes "250.000mV" and
// 2.5 becomes "2.5000V"; text beyond 63 characters is cut.
std::string SpectrumLevelText(double rms, SpectrumUnit unit, std::string_view level_unit) {
  char text[64];
  if (unit == SpectrumUnit::Dbv) {
    std::snprintf(text, sizeof text, "%0.2fdB%.*s", SpectrumLevel(rms, unit),
                  static_cast<int>(level_unit.size()), level_unit.data());
  } else if (std::fabs(rms) < 1.0) {
    std::snprintf(text, sizeof text, "%0.3fm%.*s", rms * 1e3, static_cast<int>(level_unit.size()),
                  level_unit.data());
  } else {
    std::snprintf(text, sizeof text, "%0.4f%.*s", rms, static_cast<int>(level_unit.size()),
                  level_unit.data());
  }
  return text;
}

// Matches are exact, including case: "hann" gives 1. Callers must check for -1 before converting
// the result to the enum.
int SpectrumWindowIndex(std::string_view key_or_item) {
  for (int i = 0; i < kSpectrumWindowCount; ++i) {
    if (kSpectrumWindowKeys[static_cast<std::size_t>(i)] == key_or_item ||
        kSpectrumWindowItems[static_cast<std::size_t>(i)] == key_or_item) {
      return i;
    }
  }
  return -1;
}

}  // namespace velmax
