// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/bode_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/generator_block.h"
#include "core/language.h"
#include "core/output_words.h"
#include "core/register_map.h"
#include "core/scope_tables.h"
#include "instrument/instrument_calls.h"

namespace velmax::instrument {
namespace {

// Measures gain and phase over frequency from the generator's sine and captures of both channels.
// ReadBodeOptions turns the options into a BodeRequest and refuses bad values before anything is
// sent. RunBodeSweep then takes the frequencies in order: generator block, settling wait, captures
// until the ranges suit, comparison, sink. The two channel ranges are carried from capture to
// capture and from point to point, so one point's tones decide where the next one starts.
constexpr int kSineType = 1;  // "1-正弦波"
constexpr int kDuty = 50;
// A channel retaken at each wider range in turn at most; a narrower range is tried once.
constexpr int kMostTries = scope::kRangeCount + 1;

GeneratorBlock SineBlock(const BodeRequest& request, int frequency_hz, bool run) {
  return GeneratorBlockWords(GeneratorFromValues(kSineType, request.vpp_mv, request.offset_mv,
                                                 frequency_hz, kDuty, run ? 1 : 0));
}

const float* Channel(const Capture& capture, int channel) {
  return channel == 0 ? capture.ch1.data() : capture.ch2.data();
}

}  // namespace

// A final k or K is taken off as a factor of 1000 and strtod reads the rest, so "1.5k" gives 1.5 *
// 1000 = 1500. The whole-number test comes after the scaling, which is why "1.5" alone is refused.
// The range test also makes the cast to int at the end well defined.
int ReadFrequencyText(const std::string& what, const std::string& text) {
  std::string digits = text;
  double scale = 1;
  if (!digits.empty() && (digits.back() == 'k' || digits.back() == 'K')) {
    digits.pop_back();
    scale = 1000;
  }
  char* end = nullptr;
  const double value = std::strtod(digits.c_str(), &end);
  const double hz = value * scale;
  if (digits.empty() || *end != '\0' || !std::isfinite(hz) || hz != std::floor(hz) ||
      hz < bode::kLowestHz || hz > bode::kHighestHz) {
    throw UsageError(what + ": '" + text + "' is not a whole frequency the generator plays (" +
                     std::to_string(bode::kLowestHz) + " to " + std::to_string(bode::kHighestHz) +
                     " Hz)");
  }
  return static_cast<int>(hz);
}

BodeRequest ReadBodeOptions(const CallOptions& line) {
  BodeRequest request;
  if (const auto start = line.Value("--start"))
    request.start_hz = ReadFrequencyText("--start", *start);
  if (const auto stop = line.Value("--stop")) request.stop_hz = ReadFrequencyText("--stop", *stop);
  if (const auto points = line.Value("--points")) {
    request.points =
        static_cast<int>(ReadInteger("--points", *points, bode::kFewestPoints, bode::kMostPoints));
  }
  const bool log = line.flags.count("--log") != 0, linear = line.flags.count("--linear") != 0;
  if (log && linear) throw UsageError("--log and --linear: one of them");
  if (linear) request.spacing = bode::Spacing::kLinear;
  if (const auto vpp = line.Value("--vpp")) {
    request.vpp_mv = static_cast<int>(ReadInteger("--vpp", *vpp, 1, 20000));
  }
  if (const auto offset = line.Value("--offset")) {
    request.offset_mv = static_cast<int>(ReadInteger("--offset", *offset, -10000, 10000));
  }
  if (const auto settle = line.Value("--settle")) {
    request.settle_ms = static_cast<int>(ReadInteger("--settle", *settle, 0, 60000));
  }
  if (const auto reference = line.Value("--reference")) {
    request.reference_channel = static_cast<int>(ReadInteger("--reference", *reference, 1, 2)) - 1;
  }
  if (const auto timeout = line.Value("--timeout")) {
    request.timeout_ms = static_cast<int>(ReadInteger("--timeout", *timeout, 1, 3600000));
  }
  request.file = line.Value("-o").value_or("");
  try {
    // Both calls are made for their exceptions alone and their results are dropped. Amplitude and
    // offset are the same at every point, so the start frequency is enough to check them.
    bode::SweepFrequencies(request.start_hz, request.stop_hz, request.points, request.spacing);
    GeneratorFromValues(kSineType, request.vpp_mv, request.offset_mv, request.start_hz, kDuty, 1);
  } catch (const bode::SweepError& bad) {
    throw UsageError(std::string("bode: ") + bad.what());
  } catch (const OutputRangeError& bad) {
    throw UsageError(bad.what());
  }
  return request;
}

BodeSweepResult RunBodeSweep(InstrumentLink& link, const BodeRequest& request,
                             const BodePointSink& each) {
  BodeSweepResult result;
  const std::vector<int> frequencies =
      bode::SweepFrequencies(request.start_hz, request.stop_hz, request.points, request.spacing);
  const int count = static_cast<int>(frequencies.size());
  const int reference = request.reference_channel == 1 ? 1 : 0;
  const int response = 1 - reference;
  // The stimulus's peak sets the reference range; the response starts there too (a passive
  // circuit gives no more) and then follows what the last point measured.
  const double stimulus_peak = request.vpp_mv / 2000.0 + std::abs(request.offset_mv) / 1000.0;
  int ranges[2];
  // Arrays here are indexed by channel (0 CH1, 1 CH2), not by role. With 2000 mVpp and an offset
  // of -500 mV the peak is 2000 / 2000 + 500 / 1000 = 1.5 V; the offset counts by its size,
  // whatever its sign.
  ranges[reference] = bode::RangeForPeak(stimulus_peak);
  ranges[response] = ranges[reference];
  result.points.reserve(frequencies.size());
  bool linked = true;

  for (int index = 0; index < count && linked && !result.stopped; ++index) {
    const int hz = frequencies[static_cast<std::size_t>(index)];
    result.step = Tr("开始输出");
    result.outcome = SendGenerator(link, SineBlock(request, hz, true));
    if (!result.outcome.Answered()) {
      result.failed_hz = hz;
      return result;  // nothing more goes out
    }
    // The condition never holds, so this runs the link for the whole settling time instead of
    // sleeping while the circuit gets used to the new frequency.
    link.RunUntil([] { return false; }, request.settle_ms);

    const bode::CapturePlan plan = bode::PlanCapture(hz);
    CaptureRequest capture;
    capture.settings.rate_index = plan.rate_index;
    capture.settings.depth_index = plan.depth_index;
    // Triggering follows the reference channel, which carries the stimulus; the response may be
    // too small to trigger on. Edge 1 is the rising one.
    capture.settings.trigger_channel = reference;
    capture.settings.trigger_edge = 1;
    capture.timeout_ms = request.timeout_ms + static_cast<int>(plan.DurationSeconds() * 1000);
    bode::Tone tones[2];
    bool narrowed = false;
    for (int tries = 0; tries < kMostTries; ++tries) {
      capture.settings.ch1_range = ranges[0];
      capture.settings.ch2_range = ranges[1];
      bool clipped = false;
      const AcquireResult taken = AcquireCaptures(link, capture, [&](const Capture& c, auto) {
        for (int ch = 0; ch < 2; ++ch) {
          const float* samples = Channel(c, ch);
          // The tone is fitted and the clipping judged with the range this capture was taken at;
          // only then is the range changed for the next try. A channel clipping at range 2 is
          // retaken at 1 and, if need be, at 0. A clip at 0 is accepted, since no wider range is
          // left.
          tones[ch] = bode::FitTone(samples, plan.used, scope::SampleRate(plan.rate_index), hz);
          if (bode::Clipped(samples, plan.used, ranges[ch]) && ranges[ch] > 0) {
            --ranges[ch];  // the next wider range
            clipped = true;
          }
        }
        return true;
      });
      ++result.captures;
      result.capture_seconds += plan.DurationSeconds();
      if (!taken.outcome.Answered()) {
        result.step = taken.step;
        result.outcome = taken.outcome;
        result.failed_hz = hz;
        linked = false;
        break;
      }
      if (clipped) continue;
      // A tone far down in its range is measured again, once, on the range that fits it.
      bool better = false;
      for (int ch = 0; ch < 2; ++ch) {
        const int fits = bode::RangeForPeak(tones[ch].peak);
        // Only a range at least two steps narrower is worth a retake: from range 1 a tone that
        // fits 2 stays, one that fits 4 goes straight to 4. `narrowed` allows this once per point,
        // otherwise a tone that clips on the narrower range could go back and forth between the
        // two.
        if (fits > ranges[ch] + 1 && !narrowed) {
          ranges[ch] = fits;
          better = true;
        }
      }
      if (!better) break;
      narrowed = true;
    }
    if (!linked) break;
    // Compare needs the ranges the tones were measured with, so it must come before the loop below
    // overwrites them.
    bode::Point point =
        bode::Compare(hz, tones[reference], ranges[reference], tones[response], ranges[response]);
    // The next point starts from the ranges that fit these tones; a clip there is retaken.
    for (int ch = 0; ch < 2; ++ch) ranges[ch] = bode::RangeForPeak(tones[ch].peak);
    point.rate_index = plan.rate_index;
    point.depth_index = plan.depth_index;
    result.points.push_back(point);
    if (each && !each(index, count, point)) result.stopped = true;
  }
  if (!linked) return result;
  // The generator stops at the end; its settings as the last point played them.
  const int last = result.points.empty() ? request.start_hz : result.points.back().frequency_hz;
  result.step = Tr("停止输出");
  // This outcome replaces that of the last point: after a full sweep, the result tells whether the
  // generator's stop was answered.
  result.outcome = SendGenerator(link, SineBlock(request, last, false));
  return result;
}

}  // namespace velmax::instrument
