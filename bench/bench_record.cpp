// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's figures, printed, never asserted:
//   1. the floor: a bare RecordingWriter appending captures of 2 x 1K and 2 x 16K from memory
//      on one thread (the same bytes, the same library);
//   2. the recorder (bounded queue, writer thread) offered the same captures, the producer
//      waiting for a free slot: captures written per second through the queue;
//   3. velmax-cli record against norvane-sim over loopback UDP for a few seconds: captures
//      the engine published per second beside those written, and those lost;
//   4. resident memory of this process over a paced recording (2000 captures a second of
//      2 x 1K for a set time, 120 s unless given: `bench_record 600` for ten minutes),
//      sampled every 10 s.
// Files go to /tmp and are removed afterwards.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/recorder.h"
#include "core/recording_file.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/json_value.h"
#include "tests/support/sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDefaultMemorySeconds = 120;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

velmax::RecordingSettings Settings(std::uint32_t depth) {
  velmax::RecordingSettings s;
  s.sample_rate_hz = 1e6;
  s.depth = depth;
  return s;
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

std::string File(const char* what) {
  return "/tmp/bench_record_" + std::to_string(getpid()) + "_" + what + ".h5";
}

void BareWriter(std::uint32_t depth, int captures) {
  const std::string path = File("bare");
  std::string error;
  auto writer = velmax::RecordingWriter::Create(path, Settings(depth), 0, &error);
  if (!writer) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return;
  }
  std::vector<float> ch1(depth, 0.5f), ch2(depth, -0.5f);
  const auto start = Clock::now();
  for (int k = 0; k < captures; ++k) writer->Append(k + 1, k, ch1.data(), ch2.data());
  writer->Close();
  const double s = Seconds(start);
  std::printf("bare writer      2 x %5u  %8d captures  %10.0f captures/s  %8.1f MB/s\n", depth,
              captures, captures / s, writer->Bytes() / s / 1e6);
  std::remove(path.c_str());
}

// The producer waits for a slot when the queue is full, so that every capture goes through
// the queue and the writer thread: the recorder's throughput beside the bare writer's.
void RecorderFromMemory(std::uint32_t depth, int captures) {
  const std::string path = File("queue");
  std::string error;
  auto writer = velmax::RecordingWriter::Create(path, Settings(depth), 0, &error);
  if (!writer) return;
  velmax::Recorder recorder(std::move(writer), {});
  std::vector<float> ch1(depth, 0.5f), ch2(depth, -0.5f);
  const auto start = Clock::now();
  std::uint64_t refused = 0;
  for (int k = 0; k < captures; ++k) {
    while (!recorder.Offer(k + 1, k, ch1.data(), ch2.data())) {
      ++refused;
      std::this_thread::yield();
    }
  }
  recorder.Stop();
  const double s = Seconds(start);
  const velmax::RecorderProgress p = recorder.Progress();
  std::printf(
      "recorder, queue  2 x %5u  %8llu captures  %10.0f captures/s  (queue full %llu "
      "times)\n",
      depth, static_cast<unsigned long long>(p.written), p.written / s,
      static_cast<unsigned long long>(refused));
  std::remove(path.c_str());
}

void CliAgainstSim(const std::string& udp, const char* depth) {
  const std::string path = File(depth);
  const velmax::testing::CliResult result =
      velmax::testing::RunCliProcess({"--udp", udp, "--json", "record", "--rate", "20M", "--depth",
                                      depth, "--duration", "5s", "-o", path});
  std::remove(path.c_str());
  const auto summary = velmax::testing::JsonReader::Parse(result.out);
  if (result.exit_code != 0 || !summary) {
    std::fprintf(stderr, "record %s failed (%d): %s\n", depth, result.exit_code,
                 result.err.c_str());
    return;
  }
  const double seconds = summary->Get("seconds")->number;
  const double written = summary->Get("written")->number;
  const double lost = summary->Get("lost")->number;
  std::printf(
      "cli record, sim  2 x %5s  published %8.0f/s  written %8.0f/s  lost %.0f  "
      "(%.1f s)\n",
      depth, (written + lost) / seconds, written / seconds, lost, seconds);
}

void MemoryOverRecording(int memory_seconds) {
  const std::string path = File("memory");
  std::string error;
  auto writer = velmax::RecordingWriter::Create(path, Settings(1024), 0, &error);
  if (!writer) return;
  velmax::Recorder recorder(std::move(writer), {});
  std::vector<float> ch1(1024, 0.5f), ch2(1024, -0.5f);
  std::printf("resident memory over a %d s recording of 2000 captures/s of 2 x 1K:\n",
              memory_seconds);
  const auto start = Clock::now();
  std::uint64_t k = 0;
  int next_report = 0;
  while (Seconds(start) < memory_seconds) {
    const double due = static_cast<double>(k) / 2000.0;
    if (Seconds(start) < due) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    recorder.Offer(++k, due, ch1.data(), ch2.data());
    if (Seconds(start) >= next_report) {
      const velmax::RecorderProgress p = recorder.Progress();
      std::printf("  %4d s  %8llu written  %6llu lost  %8.1f MB  RSS %6ld KiB\n", next_report,
                  static_cast<unsigned long long>(p.written),
                  static_cast<unsigned long long>(p.lost), p.bytes / 1e6, ResidentKiB());
      next_report += 10;
    }
  }
  recorder.Stop();
  std::printf("  end     %8llu written  RSS %ld KiB\n",
              static_cast<unsigned long long>(recorder.Progress().written), ResidentKiB());
  std::remove(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int memory_seconds = argc > 1 ? std::atoi(argv[1]) : kDefaultMemorySeconds;
  if (memory_seconds <= 0) {
    std::fprintf(stderr, "usage: bench_record [seconds of the memory run]\n");
    return 2;
  }
  BareWriter(1024, 20000);
  BareWriter(16384, 2000);
  RecorderFromMemory(1024, 20000);
  RecorderFromMemory(16384, 2000);
  velmax::testing::SimProcess sim({});
  if (sim.Port() == 0) {
    std::fprintf(stderr, "norvane-sim did not start\n");
    return 1;
  }
  const std::string udp = "127.0.0.1:" + std::to_string(sim.Port());
  CliAgainstSim(udp, "1K");
  CliAgainstSim(udp, "16K");
  MemoryOverRecording(memory_seconds);
  return 0;
}
