// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement table of a full-depth capture: both channels of 262,144 samples each (a
// noisy 10 kHz sine on CH1, a 30 % square on CH2, at 20M), measured whole and between two
// cursors. The goal is under 2 ms for both channels; the probes' scaling of the same capture and
// its capture file are timed beside it, the file written and read back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/capture_csv.h"
#include "core/capture_file.h"
#include "core/measurements.h"
#include "core/probes.h"
#include "core/register_map.h"

namespace {

constexpr std::size_t kSamples = 262144;
constexpr double kRate = 20e6;

struct FullCapture {
  FullCapture() : ch1(kSamples), ch2(kSamples) {
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (std::size_t i = 0; i < kSamples; ++i) {
      ch1[i] = static_cast<float>(3.0 * std::sin(2 * 3.14159265358979 * 10e3 * i / kRate) +
                                  noise(random));
      ch2[i] = (i % 2000) < 600 ? 3.3f : 0.0f;
    }
  }
  std::vector<float> ch1;
  std::vector<float> ch2;
};

void BM_MeasureBothChannels(benchmark::State& state) {
  const FullCapture capture;
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmax::MeasureChannel(capture.ch1.data(), kSamples, kRate));
    benchmark::DoNotOptimize(velmax::MeasureChannel(capture.ch2.data(), kSamples, kRate));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kSamples));
}
BENCHMARK(BM_MeasureBothChannels)->Unit(benchmark::kMicrosecond);

void BM_MeasureBetweenCursors(benchmark::State& state) {
  const FullCapture capture;
  const velmax::SampleWindow window = velmax::WindowBetweenCursors(1000.0, 9000.0, kSamples, kRate);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        velmax::MeasureChannel(capture.ch1.data() + window.first, window.count, kRate));
    benchmark::DoNotOptimize(
        velmax::MeasureChannel(capture.ch2.data() + window.first, window.count, kRate));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * window.count));
}
BENCHMARK(BM_MeasureBetweenCursors)->Unit(benchmark::kMicrosecond);

// The probes' scaling of a drawn capture (both channels, x10 and x100) beside the measuring
// of it: what a factor other than 1 adds to every capture the window draws.
void BM_ScaleByProbes(benchmark::State& state) {
  const FullCapture full;
  velmax::Capture capture(static_cast<std::uint32_t>(kSamples));
  capture.ch1 = full.ch1;
  capture.ch2 = full.ch2;
  capture.sample_count = static_cast<std::uint32_t>(state.range(0));
  velmax::Capture scaled(0);
  for (auto _ : state) {
    const velmax::Capture& shown = velmax::ScaledByProbes(capture, {10.0, 100.0}, scaled);
    benchmark::DoNotOptimize(shown.ch1.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * state.range(0)));
}
BENCHMARK(BM_ScaleByProbes)->Arg(16384)->Arg(kSamples)->Unit(benchmark::kMicrosecond);

void BM_CaptureCsvText(benchmark::State& state) {
  const FullCapture capture;
  velmax::CaptureCsvInfo info;
  info.sample_rate_index = 16;
  info.sample_count = static_cast<std::uint32_t>(state.range(0));
  info.local_time = "2026-12-31 09:41:07";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = velmax::CaptureCsvText(info, {capture.ch1.data(), capture.ch2.data()});
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CaptureCsvText)->Arg(16384)->Arg(kSamples)->Unit(benchmark::kMillisecond);

// "打开波形": the same file read back and checked, up to the deepest capture a file may hold.
void BM_ReadCaptureFile(benchmark::State& state) {
  const FullCapture capture;
  velmax::CaptureCsvInfo info;
  info.sample_rate_index = 16;
  info.sample_count = static_cast<std::uint32_t>(state.range(0));
  info.local_time = "2026-12-31 09:41:07";
  const std::string text = velmax::CaptureCsvText(info, {capture.ch1.data(), capture.ch2.data()});
  for (auto _ : state) {
    velmax::CaptureFile file;
    if (!velmax::ReadCaptureFile(text, file).empty()) state.SkipWithError("not read back");
    benchmark::DoNotOptimize(file.ch1.data());
  }
  state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadCaptureFile)
    ->Arg(16384)
    ->Arg(velmax::reg::kMaxCaptureSamples)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
