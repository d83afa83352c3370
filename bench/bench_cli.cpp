// SPDX-License-Identifier: GPL-3.0-or-later
// velmax-cli capture of 1K and 16K against norvane-sim over loopback UDP: the time from the
// start of the process to its exit with the file written (median and range of the runs),
// next to the time the bytes of the same exchanges take on the USB link's 2,000,000 bit/s
// (10 bits a byte). A plain program that prints its figures.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/register_map.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_process.h"

namespace {

namespace reg = velmax::reg;
constexpr int kRuns = 15;
constexpr double kBitsPerSecond = 2000000.0;
constexpr double kBitsPerByte = 10.0;  // start, 8 data, stop

// Request and reply bytes of one capture command: the acquisition block and its echo, the
// read-out start and its echo, 512-register blocks of both channels, the status and raw
// readings of the poll after it, and the stop with its echo.
std::size_t CaptureBytes(std::uint32_t samples) {
  const std::size_t echo = reg::kEchoReplyBytes;
  const std::size_t write06 = 8;
  const std::size_t read03 = 8;
  const std::size_t block10 = 9 + 2 * reg::kAcquisitionBlockCount;
  const std::size_t blocks = 2 * (samples / reg::kSamplesPerBlock);
  return block10 + echo + write06 + echo +
         blocks * (read03 + reg::ReadReplyBytes(reg::kWaveBlockRegisters)) + read03 +
         reg::ReadReplyBytes(reg::kStatusBlockCount) + read03 +
         reg::ReadReplyBytes(reg::kRawReadingsCount) + write06 + echo;
}

}  // namespace

int main() {
  velmax::testing::SimProcess sim({});
  if (sim.Port() == 0) {
    std::fprintf(stderr, "norvane-sim did not start\n");
    return 1;
  }
  const std::string udp = "127.0.0.1:" + std::to_string(sim.Port());
  const std::string file = "/tmp/bench_cli_" + std::to_string(getpid()) + ".csv";
  std::printf("velmax-cli capture against norvane-sim over loopback UDP, %d runs each\n", kRuns);
  std::printf("%-7s %12s %12s %12s %14s %12s\n", "depth", "median ms", "min ms", "max ms",
              "wire bytes", "wire ms");
  // One status exchange first: what starting the process and opening the link cost.
  for (const std::string depth : {"status", "1K", "16K"}) {
    const bool status = depth == "status";
    const std::uint32_t samples = depth == "1K" ? 1024 : 16384;
    const std::vector<std::string> args =
        status ? std::vector<std::string>{"--udp", udp, "status"}
               : std::vector<std::string>{"--udp", udp, "capture", "--depth", depth, "-o", file};
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
      const velmax::testing::CliResult result = velmax::testing::RunCliProcess(args);
      if (result.exit_code != 0) {
        std::fprintf(stderr, "%s failed (%d): %s\n", depth.c_str(), result.exit_code,
                     result.err.c_str());
        return 1;
      }
      ms.push_back(result.seconds * 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    const std::size_t bytes =
        status ? 8 + reg::ReadReplyBytes(reg::kStatusBlockCount) : CaptureBytes(samples);
    std::printf("%-7s %12.1f %12.1f %12.1f %14zu %12.1f\n", depth.c_str(), ms[ms.size() / 2],
                ms.front(), ms.back(), bytes, 1000.0 * bytes * kBitsPerByte / kBitsPerSecond);
  }
  std::remove(file.c_str());
  return 0;
}
