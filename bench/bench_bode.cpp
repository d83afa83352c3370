// SPDX-License-Identifier: GPL-3.0-or-later
// The network analyzer's sweep, 50 log points from 100 Hz to 100 kHz, against norvane-sim with
// a 1 kHz RC low-pass over loopback UDP: each sweep's time beside its physical floor (the
// settling waits plus the captures' own durations, samples / rate), and the resident memory
// after each of 20 sweeps. A plain program that prints its figures.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "instrument/bode_sweep.h"
#include "instrument/instrument_link.h"
#include "tests/support/sim_process.h"

namespace {

constexpr int kSweeps = 20;

double ResidentMib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

int main() {
  velmax::testing::SimProcess sim({"--dut", "rc-lowpass:1000"});
  if (sim.Port() == 0) {
    std::fprintf(stderr, "norvane-sim did not start\n");
    return 1;
  }
  velmax::instrument::LinkTarget target;
  target.address = "127.0.0.1";
  target.port = std::to_string(sim.Port());
  target.broadcast = "127.255.255.255";
  velmax::instrument::InstrumentLink link(target);
  velmax::instrument::BodeRequest request;  // 100 Hz - 100 kHz, 50 log points, 20 ms settling
  request.vpp_mv = 4000;
  std::printf("bode sweep, %d log points %d Hz - %d Hz, settle %d ms, loopback UDP, %d sweeps\n",
              request.points, request.start_hz, request.stop_hz, request.settle_ms, kSweeps);
  // The simulator serves a capture at once, without spending its duration: the time beyond the
  // settling waits is what the exchanges and the arithmetic cost.
  std::printf("%5s %10s %10s %11s %12s %7s %9s %9s %8s\n", "sweep", "time ms", "floor ms",
              "captures ms", "beyond waits", "ratio", "captures", "corner Hz", "RSS MiB");
  std::vector<double> ratios;
  double first_rss = 0, last_rss = 0;
  for (int sweep = 1; sweep <= kSweeps; ++sweep) {
    const auto start = std::chrono::steady_clock::now();
    const velmax::instrument::BodeSweepResult result =
        velmax::instrument::RunBodeSweep(link, request, {});
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!result.outcome.Answered() || static_cast<int>(result.points.size()) != request.points) {
      std::fprintf(stderr, "sweep %d ended early at %s\n", sweep, result.step.c_str());
      return 1;
    }
    const double captures_ms = result.capture_seconds * 1000.0;
    const double floor_ms = request.points * request.settle_ms + captures_ms;
    const auto corner = velmax::bode::FindCorner(result.points);
    last_rss = ResidentMib();
    if (sweep == 1) first_rss = last_rss;
    ratios.push_back(ms / floor_ms);
    std::printf("%5d %10.1f %10.1f %11.1f %12.1f %7.2f %9d %9.1f %8.2f\n", sweep, ms, floor_ms,
                captures_ms, ms - request.points * request.settle_ms, ms / floor_ms,
                result.captures, corner ? corner->frequency_hz : 0.0, last_rss);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("ratio to the floor: median %.2f, min %.2f, max %.2f (goal 1.5)\n",
              ratios[ratios.size() / 2], ratios.front(), ratios.back());
  std::printf("resident memory: %.2f MiB after sweep 1, %.2f MiB after sweep %d\n", first_rss,
              last_rss, kSweeps);
  return 0;
}
