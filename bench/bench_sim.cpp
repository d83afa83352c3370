// SPDX-License-Identifier: GPL-3.0-or-later
// How many exchanges the virtual instrument answers per second (items_per_second): the core
// handling frames in-process, and norvane-sim answering one datagram at a time on loopback
// UDP, as the host's engine asks: one request, wait for its reply, next request.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "link/modbus_frames.h"
#include "link/register_map.h"
#include "sim/instrument.h"

extern char** environ;

namespace {

namespace reg = velmax::reg;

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

// norvane-sim on an ephemeral loopback port, for the lifetime of the benchmark program.
class SimProcess {
 public:
  SimProcess() {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string path = NORVANE_SIM_PATH, udp = "--udp", address = "127.0.0.1:0",
                print = "--print-port", none = "0";
    char* argv[] = {path.data(), udp.data(), address.data(), print.data(), none.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string seen;
    while (seen.find("ready") == std::string::npos) {
      pollfd fd{out[0], POLLIN, 0};
      char chunk[256];
      if (poll(&fd, 1, 20000) <= 0) break;
      const ssize_t n = read(out[0], chunk, sizeof chunk);
      if (n <= 0) break;
      seen.append(chunk, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const std::size_t at = seen.find("udp 127.0.0.1:");
    if (at != std::string::npos)
      port_ = static_cast<std::uint16_t>(std::atoi(seen.c_str() + at + 14));
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::uint16_t Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

void Exchanges(benchmark::State& state, const std::vector<std::uint8_t>& request,
               std::size_t reply_size) {
  static SimProcess sim;  // one process for all UDP benchmarks of this run
  if (sim.Port() == 0) {
    state.SkipWithError("norvane-sim did not start");
    return;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(sim.Port());
  connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  std::vector<std::uint8_t> reply(4096);
  std::int64_t lost = 0;
  for (auto _ : state) {
    send(fd, request.data(), request.size(), 0);
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 1000) <= 0 ||
        recv(fd, reply.data(), reply.size(), 0) != static_cast<ssize_t>(reply_size)) {
      ++lost;
    }
  }
  close(fd);
  state.SetItemsProcessed(state.iterations() - lost);
  state.counters["lost"] = static_cast<double>(lost);
}

void BM_UdpStatusPoll(benchmark::State& state) {
  Exchanges(state, Request03H(reg::kStatusBlock, reg::kStatusBlockCount), 53);
}
BENCHMARK(BM_UdpStatusPoll)->UseRealTime();

void BM_UdpWaveBlock(benchmark::State& state) {
  Exchanges(state, Request03H(reg::kCh1WaveBlock, 512), 1029);
}
BENCHMARK(BM_UdpWaveBlock)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
