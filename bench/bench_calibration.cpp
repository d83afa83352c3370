// SPDX-License-Identifier: GPL-3.0-or-later
// What calibration costs: the host decoding and listing one 464-byte block, and the virtual
// instrument answering the raw readings and taking a capture of 131072 samples per channel
// while the generator plays through the DAC's calibration points.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/register_map.h"
#include "link/calib_decode.h"
#include "link/modbus_frames.h"
#include "sim/instrument.h"

namespace {

namespace reg = velmax::reg;

// Adds up the size of the calibration listing and discards the rest, so formatting is timed
// without any display. The total is never reset and grows over all iterations.
class CountingView : public velmax::ReplyView {
 public:
  void ShowStatus(const velmax::DeviceStatus&) override {}
  void ShowRawReadings(const velmax::DeviceStatus&) override {}
  void ShowSearchReply(const velmax::DeviceStatus&) override {}
  void AddCalibLine(const std::string& line) override { bytes += line.size(); }
  void AddSystemLine(const std::string&) override {}
  std::size_t bytes = 0;
};

// Takes a request without its checksum and returns it with the CRC in two added bytes, so a 6-byte
// read request becomes 8. The length is saved before the resize because the CRC covers only the
// original bytes.
std::vector<std::uint8_t> Frame(std::vector<std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  bytes.resize(n + 2);
  velmax::AppendCrc(bytes.data(), 0, n);
  return bytes;
}

void BM_DecodeAndListCalibBlock(benchmark::State& state) {
  std::vector<std::uint8_t> data(velmax::kCalibDataBytes);
  // The cast keeps the low 8 bits: index 7 gives 259, stored as 3. As 37 is odd, 256 consecutive
  // bytes are all different.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37);
  velmax::CalibParams params;
  CountingView view;
  for (auto _ : state) {
    velmax::DecodeCalibParams(data.data(), params, view);
    benchmark::DoNotOptimize(params);
  }
  state.SetItemsProcessed(state.iterations());
  // The view's total spans the whole run, so dividing by the iterations gives the listing size of
  // one block.
  state.counters["listing_bytes"] = static_cast<double>(view.bytes) / state.iterations();
}
BENCHMARK(BM_DecodeAndListCalibBlock);

void BM_SimRawReadings(benchmark::State& state) {
  norvane::SteadySimClock clock;
  norvane::Instrument instrument(norvane::InstrumentConfig{}, clock, nullptr, nullptr);
  // Function 03 from register 0x0040, count 0x0012, or 18 registers. Built outside the loop so the
  // CRC is not timed.
  const auto request = Frame({0x01, 0x03, 0x00, 0x40, 0x00, 0x12});
  for (auto _ : state) {
    benchmark::DoNotOptimize(instrument.HandleFrame(request.data(), request.size()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimRawReadings);

void BM_SimGeneratorCapture131072(benchmark::State& state) {
  norvane::SteadySimClock clock;
  norvane::Instrument instrument(norvane::InstrumentConfig{}, clock, nullptr, nullptr);
  // Sine of 1 kHz from -5 V to 5 V, running; depth index 7 (131072 samples), 10 MHz.
  const auto generator =
      Frame({0x01, 0x10, 0x01, 0x00, 0x00, 0x0A, 0x14, 0x00, 0x01, 0x00, 0x01, 0xEC, 0x78, 0x13,
             0x88, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01});
  const auto depth = Frame({0x01, 0x06, 0x02, 0x07, 0x00, 0x07});
  const auto capture = Frame({0x01, 0x06, 0x02, 0x1C, 0x00, 0x01});
  // Generator and depth are set once, before timing starts, so the loop measures only the capture
  // request.
  instrument.HandleFrame(generator.data(), generator.size());
  instrument.HandleFrame(depth.data(), depth.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(instrument.HandleFrame(capture.data(), capture.size()));
  }
  // Each iteration counts 262,144 items, making the reported rate samples per second.
  state.SetItemsProcessed(state.iterations() * 2 * 131072);  // samples of both channels
}
BENCHMARK(BM_SimGeneratorCapture131072)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
