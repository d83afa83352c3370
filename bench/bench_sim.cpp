// SPDX-License-Identifier: GPL-3.0-or-later
// How many exchanges the virtual instrument answers per second (items_per_second): the core
// handling frames in-process, and norvane-sim answering one datagram at a time on loopback
// UDP, as the host's engine asks: one request, wait for its reply, next request.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/register_map.h"
#include "link/modbus_frames.h"
#include "sim/instrument.h"
#include "support/sim_process.h"

namespace {

namespace reg = velmax::reg;

// Builds the 8-byte Modbus read request that the benchmarks below send: address, function, then
// register and count with the high byte first. The CRC is taken over those first 6 bytes and fills
// the last two, so it has to be appended last.
std::vector<std::uint8_t> Request03H(std::uint16_t reg, std::uint16_t count) {
  std::vector<std::uint8_t> frame(8);
  frame[0] = reg::kSlaveAddress;
  frame[1] = reg::kFnReadHolding;
  velmax::WriteU16BE(reg, frame.data() + 2);
  velmax::WriteU16BE(count, frame.data() + 4);
  velmax::AppendCrc(frame.data(), 0, 6);
  return frame;
}

void BM_CoreStatusPoll(benchmark::State& state) {
  norvane::SteadySimClock clock;
  norvane::Instrument instrument(norvane::InstrumentConfig{}, clock, nullptr, nullptr);
  // Built once ahead of the loop, so that an iteration times HandleFrame alone, with no socket or
  // second process involved.
  const std::vector<std::uint8_t> request = Request03H(reg::kStatusBlock, reg::kStatusBlockCount);
  for (auto _ : state) {
    benchmark::DoNotOptimize(instrument.HandleFrame(request.data(), request.size()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoreStatusPoll);

void BM_CoreWaveBlock(benchmark::State& state) {
  norvane::SteadySimClock clock;
  norvane::Instrument instrument(norvane::InstrumentConfig{}, clock, nullptr, nullptr);
  const std::vector<std::uint8_t> request = Request03H(reg::kCh1WaveBlock, 512);
  for (auto _ : state) {
    benchmark::DoNotOptimize(instrument.HandleFrame(request.data(), request.size()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoreWaveBlock);

// Runs strictly one request at a time over UDP. An exchange counts as answered only if a datagram
// of exactly reply_size bytes arrives; its contents are not compared.
void Exchanges(benchmark::State& state, const std::vector<std::uint8_t>& request,
               std::size_t reply_size) {
  // One process for all UDP benchmarks of this run, on an ephemeral loopback port.
  static velmax::testing::SimProcess sim({"--print-port", "0"});
  if (sim.Port() == 0) {
    state.SkipWithError("norvane-sim did not start");
    return;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(sim.Port());
  // Connecting a UDP socket sends nothing. It fixes the peer, so send and recv need no address and
  // datagrams from other senders are not delivered.
  connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  std::vector<std::uint8_t> reply(4096);
  std::int64_t lost = 0;
  for (auto _ : state) {
    send(fd, request.data(), request.size(), 0);
    pollfd pfd{fd, POLLIN, 0};
    // A missing reply holds the loop for up to 1000 ms, so even a few losses pull the rate down.
    if (poll(&pfd, 1, 1000) <= 0 ||
        recv(fd, reply.data(), reply.size(), 0) != static_cast<ssize_t>(reply_size)) {
      ++lost;
    }
  }
  close(fd);
  // Lost exchanges are left out of items_per_second and reported in their own counter.
  state.SetItemsProcessed(state.iterations() - lost);
  state.counters["lost"] = static_cast<double>(lost);
}

void BM_UdpStatusPoll(benchmark::State& state) {
  Exchanges(state, Request03H(reg::kStatusBlock, reg::kStatusBlockCount), 53);
}
// Wall-clock time is used because this process mostly sleeps in poll, and its CPU time would leave
// out the wait for the simulator.
BENCHMARK(BM_UdpStatusPoll)->UseRealTime();

void BM_UdpWaveBlock(benchmark::State& state) {
  // 512 registers make 1024 data bytes; with 3 header bytes and 2 of CRC the reply is 1029.
  Exchanges(state, Request03H(reg::kCh1WaveBlock, 512), 1029);
}
BENCHMARK(BM_UdpWaveBlock)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
