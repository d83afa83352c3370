// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the CRC and of the frame finder over a 1029-byte wave-block reply, the largest
// reply of a capture read-out. Prints MB/s as bytes_per_second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "link/modbus_frames.h"

namespace {

std::vector<std::uint8_t> WaveBlockReply() {
  std::vector<std::uint8_t> frame{0x01, 0x03, 0x00};  // 1024 data bytes: byte count wraps to 0
  for (int i = 0; i < 1024; ++i) frame.push_back(static_cast<std::uint8_t>(i * 13 + 7));
  const std::uint16_t crc = velmax::Crc16Modbus(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

void BM_Crc16Modbus(benchmark::State& state) {
  const auto frame = WaveBlockReply();
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmax::Crc16Modbus(frame.data(), frame.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_Crc16Modbus);

// The whole-buffer check that takes a wave block, then the stream rule on the same bytes.
void BM_CrcOkWholeReply(benchmark::State& state) {
  const auto frame = WaveBlockReply();
  for (auto _ : state) benchmark::DoNotOptimize(velmax::CrcOk(frame.data(), frame.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_CrcOkWholeReply);

void BM_FindFrame(benchmark::State& state) {
  const auto frame = WaveBlockReply();
  for (auto _ : state) benchmark::DoNotOptimize(velmax::FindFrame(frame.data(), frame.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_FindFrame);

// A status reply (53 bytes) that FindFrame takes whole: the common case of a stream scan.
void BM_FindFrameStatusReply(benchmark::State& state) {
  std::vector<std::uint8_t> frame{0x01, 0x03, 48};
  for (int i = 0; i < 48; ++i) frame.push_back(static_cast<std::uint8_t>(i));
  const std::uint16_t crc = velmax::Crc16Modbus(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  for (auto _ : state) benchmark::DoNotOptimize(velmax::FindFrame(frame.data(), frame.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_FindFrameStatusReply);

}  // namespace

BENCHMARK_MAIN();
