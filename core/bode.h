// SPDX-License-Identifier: GPL-3.0-or-later
// The network analyzer's arithmetic: the frequencies of a sweep, the capture that each point
// takes (rate, depth, the samples holding whole periods), the input range that keeps a tone
// unclipped, the tone's amplitude and phase by a least-squares sine fit at the known stimulus
// frequency, gain and phase of one channel over the other, the -3 dB corner, and the CSV file.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmax::bode {

// The generator plays whole hertz from 1 Hz (0 is no tone) up to the top of its frequency box.
constexpr int kLowestHz = 1;
constexpr int kHighestHz = 100000;
constexpr int kFewestPoints = 2;
constexpr int kMostPoints = 1000;

// A sweep setting out of bounds; what() names the value.
class SweepError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

enum class Spacing { kLog, kLinear };

// `points` frequencies from start to stop (both played), evenly spaced on a log or a linear
// axis and rounded to whole hertz, since each point's frequency is the one actually played.
// Rounding can make neighbours equal at the low end of a dense log sweep: each is kept once.
// Raises SweepError for start >= stop, a frequency outside kLowestHz..kHighestHz or a count
// outside kFewestPoints..kMostPoints.
std::vector<int> SweepFrequencies(int start_hz, int stop_hz, int points, Spacing spacing);

// How one point is captured. The slowest rate with at least kSamplesPerPeriod samples per
// period puts the most periods into the depth (noise averages down over them); the smallest
// depth with at least kFewestPeriods periods keeps the capture short. `used` is the start of
// the capture that holds a whole number of periods: the fit runs on it, so that harmonics and
// hum at other frequencies average out.
constexpr double kSamplesPerPeriod = 32.0;
constexpr double kFewestPeriods = 8.0;
struct CapturePlan {
  int rate_index = 0;
  int depth_index = 0;
  std::uint32_t samples = 0;  // of the depth
  std::uint32_t used = 0;     // whole periods
  int periods = 0;
  double DurationSeconds() const;  // the capture's own duration, samples / rate
};
CapturePlan PlanCapture(int frequency_hz);

// The input ranges (index into scope::kFullScale, 0 the widest). A tone whose peak reaches
// kClipShare of the range's half span is clipped (the converter saturates at the span); a
// range is chosen so that the expected peak stays under kHeadroomShare of it.
constexpr double kClipShare = 0.97;
constexpr double kHeadroomShare = 0.8;
int RangeForPeak(double peak_volts);
bool Clipped(const float* samples, std::size_t count, int range);
// Below this share of its range's half span a tone reads "--": the converter's noise and steps.
constexpr double kNoiseFloorShare = 0.004;

// A tone a·cos(2π f t + φ) + c fitted by least squares (three parameters, the frequency known)
// over `count` samples at `rate`, t = 0 at the first sample.
struct Tone {
  double amplitude = 0;  // volts, half the peak to peak
  double phase_deg = 0;  // φ in degrees, (-180, 180]
  double offset = 0;
  double peak = 0;  // largest |sample|
};
Tone FitTone(const float* samples, std::size_t count, double rate, double frequency_hz);

// Degrees wrapped into (-180, 180].
double WrapDegrees(double degrees);

// One measured point. The levels are empty below the noise floor, and gain and phase then too.
struct Point {
  int frequency_hz = 0;
  int rate_index = 0;
  int depth_index = 0;
  int reference_range = 0;
  int response_range = 0;
  std::optional<double> reference_volts;  // amplitude
  std::optional<double> response_volts;
  std::optional<double> gain_db;    // 20 log10(response / reference)
  std::optional<double> phase_deg;  // response - reference, wrapped
};
// Gain and phase of `response` over `reference`, each tone measured on its own range.
Point Compare(int frequency_hz, const Tone& reference, int reference_range, const Tone& response,
              int response_range);

// Where the gain has fallen 3 dB below the sweep's highest gain, between the first two
// neighbouring points that straddle it: frequency interpolated on the log axis, the phase at
// the same place. None when the gain never crosses it.
struct Corner {
  double frequency_hz = 0;
  double gain_db = 0;
  double phase_deg = 0;
};
std::optional<Corner> FindCorner(const std::vector<Point>& points);

// The CSV file: one header line, then per point frequency, gain dB, phase deg, the reference
// and response amplitudes (V), the rate item and the depth item; "--" where a value is empty.
std::string CsvText(const std::vector<Point>& points);

}  // namespace velmax::bode
