// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/bode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/acquisition_items.h"
#include "core/scope_tables.h"

namespace velmax::bode {
namespace {

// Turns sampled tones from two channels into gain and phase over frequency. SweepFrequencies fixes
// the stimulus frequencies, and PlanCapture picks the rate, depth and whole-period sample count
// for one of them. FitTone reduces a channel's samples to a tone, Compare makes a point from two
// tones, and FindCorner and CsvText work on the list of points. The functions share no state, so
// the caller carries results from one to the next.
constexpr double kPi = 3.14159265358979323846;

// An empty value still yields text, so a CSV row keeps its seven fields. The format must take
// exactly one double.
std::string Number(const std::optional<double>& value, const char* format) {
  if (!value) return "--";
  char text[48];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

}  // namespace

std::vector<int> SweepFrequencies(int start_hz, int stop_hz, int points, Spacing spacing) {
  for (const int hz : {start_hz, stop_hz}) {
    if (hz < kLowestHz || hz > kHighestHz) {
      throw SweepError("frequency " + std::to_string(hz) + " Hz: the generator plays " +
                       std::to_string(kLowestHz) + " to " + std::to_string(kHighestHz) + " Hz");
    }
  }
  if (start_hz >= stop_hz) {
    throw SweepError("start " + std::to_string(start_hz) + " Hz is not below stop " +
                     std::to_string(stop_hz) + " Hz");
  }
  if (points < kFewestPoints || points > kMostPoints) {
    throw SweepError("points " + std::to_string(points) + ": " + std::to_string(kFewestPoints) +
                     " to " + std::to_string(kMostPoints));
  }
  std::vector<int> frequencies;
  frequencies.reserve(static_cast<std::size_t>(points));
  const double ratio = static_cast<double>(stop_hz) / start_hz;
  for (int k = 0; k < points; ++k) {
    // At least two points were required above, so the divisor is never zero. The share runs from
    // exactly 0 to exactly 1, which puts both ends into the sweep.
    const double share = static_cast<double>(k) / (points - 1);
    const double hz = spacing == Spacing::kLog ? start_hz * std::pow(ratio, share)
                                               : start_hz + (stop_hz - start_hz) * share;
    const int played = std::clamp(static_cast<int>(std::lround(hz)), start_hz, stop_hz);
    // Comparing with the last kept value is enough because the sequence never falls. A log sweep
    // from 1 to 10 Hz with 10 points computes 1, 1.29, 1.67, 2.15 and so on, and returns 1, 2, 3,
    // 4, 5, 6, 8, 10: eight entries, so callers must use the returned size.
    if (frequencies.empty() || played > frequencies.back()) frequencies.push_back(played);
  }
  return frequencies;
}

double CapturePlan::DurationSeconds() const { return samples / scope::SampleRate(rate_index); }

CapturePlan PlanCapture(int frequency_hz) {
  // Zero or a negative frequency is planned as 1 Hz, which keeps the division by hz below defined.
  const double hz = std::max(frequency_hz, kLowestHz);
  CapturePlan plan;
  // The last index stands when no rate is fast enough. The loop takes the first match, which is
  // the slowest one only while the rate table rises with its index; the depth search below relies
  // on the same order.
  plan.rate_index = scope::kRateCount - 1;
  for (int r = 0; r < scope::kRateCount; ++r) {
    if (scope::SampleRate(r) >= kSamplesPerPeriod * hz) {
      plan.rate_index = r;
      break;
    }
  }
  const double rate = scope::SampleRate(plan.rate_index);
  plan.depth_index = scope::kDepthItems - 1;
  for (int d = 0; d < scope::kDepthItems; ++d) {
    if (scope::DepthSamples(d) * hz / rate >= kFewestPeriods) {
      plan.depth_index = d;
      break;
    }
  }
  plan.samples = scope::DepthSamples(plan.depth_index);
  // With 1024 samples at 50000 samples/s, a 1000 Hz tone fills 20.48 periods, so periods is 20 and
  // used is 1000. If the depth holds less than one period, periods is still 1 and the min below
  // limits used to the samples there are.
  plan.periods = std::max(1, static_cast<int>(std::floor(plan.samples * hz / rate)));
  plan.used = std::min<std::uint32_t>(
      plan.samples, static_cast<std::uint32_t>(std::lround(plan.periods * rate / hz)));
  return plan;
}

// Searches from the narrowest range to the wider ones, so the first fit gives the finest
// resolution. Range 0 is returned untested: a peak too large for every range ends there and may
// still clip.
int RangeForPeak(double peak_volts) {
  for (int r = scope::kRangeCount - 1; r > 0; --r) {
    if (std::fabs(peak_volts) <= kHeadroomShare * scope::kFullScale[static_cast<std::size_t>(r)]) {
      return r;
    }
  }
  return 0;
}

// A single sample at the limit in either direction is enough. With a half span of 10 V the limit
// is 9.7 V; an empty buffer is not clipped.
bool Clipped(const float* samples, std::size_t count, int range) {
  const double limit =
      kClipShare * scope::kFullScale[static_cast<std::size_t>(std::clamp(range, 0, 7))];
  for (std::size_t k = 0; k < count; ++k) {
    if (std::fabs(samples[k]) >= limit) return true;
  }
  return false;
}

Tone FitTone(const float* samples, std::size_t count, double rate, double frequency_hz) {
  // Normal equations of y = a cos + b sin + c, summed in double. The angle comes from the
  // fractional cycle count, so that long captures lose no precision in the argument.
  double cc = 0, ss = 0, cs = 0, c1 = 0, s1 = 0, n = 0, yc = 0, ys = 0, y1 = 0;
  Tone tone;
  const double cycles_per_sample = frequency_hz / rate;
  for (std::size_t k = 0; k < count; ++k) {
    // Multiplied afresh from k rather than added up step by step, so rounding errors do not
    // accumulate along the capture.
    const double cycles = k * cycles_per_sample;
    const double angle = 2 * kPi * (cycles - std::floor(cycles));
    const double c = std::cos(angle), s = std::sin(angle), y = samples[k];
    cc += c * c;
    ss += s * s;
    cs += c * s;
    c1 += c;
    s1 += s;
    n += 1;
    yc += y * c;
    ys += y * s;
    y1 += y;
    tone.peak = std::max(tone.peak, std::fabs(y));
  }
  // Cramer's rule on the symmetric 3 x 3 system.
  const double m[3][3] = {{cc, cs, c1}, {cs, ss, s1}, {c1, s1, n}};
  const double r[3] = {yc, ys, y1};
  const auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  // Three unknowns need three samples, and a frequency of 0 makes the sine sums zero and the
  // system singular. The negated test also catches a NaN determinant. The tone then carries only
  // its peak; its zero amplitude makes Compare treat it as below the noise floor.
  if (count < 3 || !(std::fabs(d) > 1e-12)) return tone;
  double x[3];
  for (int col = 0; col < 3; ++col) {
    double a[3][3];
    for (int i = 0; i < 3; ++i) {
      // Column col is replaced by the right-hand side, so x ends up as a, b and c in that order.
      for (int j = 0; j < 3; ++j) a[i][j] = j == col ? r[i] : m[i][j];
    }
    x[col] = det(a) / d;
  }
  // a cos + b sin = A cos(angle + φ) with A = |(a, b)| and φ = atan2(-b, a).
  tone.amplitude = std::hypot(x[0], x[1]);
  // The minus sign follows from expanding A cos(angle + φ), where b = -A sin φ. A pure sine has a
  // = 0 and b = 1 and so reads -90 degrees.
  tone.phase_deg = WrapDegrees(std::atan2(-x[1], x[0]) * 180.0 / kPi);
  tone.offset = x[2];
  return tone;
}

// fmod leaves a value strictly between -360 and 360, so one correction is enough: 350 becomes -10,
// and -180 becomes 180.
double WrapDegrees(double degrees) {
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped <= -180.0) wrapped += 360.0;
  if (wrapped > 180.0) wrapped -= 360.0;
  return wrapped;
}

// The rate and depth indexes stay 0 here; the caller has to set them before CsvText prints them.
Point Compare(int frequency_hz, const Tone& reference, int reference_range, const Tone& response,
              int response_range) {
  Point point;
  point.frequency_hz = frequency_hz;
  point.reference_range = reference_range;
  point.response_range = response_range;
  const auto level = [](const Tone& tone, int range) -> std::optional<double> {
    const double floor =
        kNoiseFloorShare * scope::kFullScale[static_cast<std::size_t>(std::clamp(range, 0, 7))];
    if (tone.amplitude < floor) return std::nullopt;
    return tone.amplitude;
  };
  point.reference_volts = level(reference, reference_range);
  point.response_volts = level(response, response_range);
  if (point.reference_volts && point.response_volts) {
    point.gain_db = 20.0 * std::log10(*point.response_volts / *point.reference_volts);
    // A response at -170 against a reference at 170 differs by -340 degrees, which wraps to 20.
    point.phase_deg = WrapDegrees(response.phase_deg - reference.phase_deg);
  }
  return point;
}

std::optional<Corner> FindCorner(const std::vector<Point>& points) {
  std::optional<double> top;
  for (const Point& p : points) {
    if (p.gain_db && (!top || *p.gain_db > *top)) top = p.gain_db;
  }
  if (!top) return std::nullopt;
  const double level = *top - 3.0;
  const Point* before = nullptr;
  for (const Point& p : points) {
    if (!p.gain_db || !p.phase_deg) continue;
    // The product is zero or negative when the level lies between the two gains, on a rising flank
    // as well as a falling one. Equal gains are excluded because the share below divides by their
    // difference.
    if (before && (*before->gain_db - level) * (*p.gain_db - level) <= 0 &&
        *before->gain_db != *p.gain_db) {
      // With a top of 0 dB, neighbours of -1 dB at 1000 Hz and -5 dB at 2000 Hz give a share of
      // 0.5 and a corner near 1414 Hz, the geometric mean.
      const double share = (level - *before->gain_db) / (*p.gain_db - *before->gain_db);
      Corner corner;
      const double la = std::log(before->frequency_hz), lb = std::log(p.frequency_hz);
      corner.frequency_hz = std::exp(la + (lb - la) * share);
      corner.gain_db = level;
      // The phase along the shorter way round between the two points.
      const double step = WrapDegrees(*p.phase_deg - *before->phase_deg);
      corner.phase_deg = WrapDegrees(*before->phase_deg + step * share);
      return corner;
    }
    // Points without gain or phase never get here, so the interpolation bridges a gap between the
    // measured points on either side of it.
    before = &p;
  }
  return std::nullopt;
}

std::string CsvText(const std::vector<Point>& points) {
  std::string text = "frequency_hz,gain_db,phase_deg,reference_v,response_v,rate,depth\n";
  for (const Point& p : points) {
    text += std::to_string(p.frequency_hz) + "," + Number(p.gain_db, "%.3f") + "," +
            Number(p.phase_deg, "%.2f") + "," + Number(p.reference_volts, "%.6g") + "," +
            Number(p.response_volts, "%.6g") + "," +
            std::string(items::ItemText(items::kRateItems, p.rate_index)) + "," +
            std::string(items::ItemText(items::kDepthItems, p.depth_index)) + "\n";
  }
  return text;
}

}  // namespace velmax::bode
