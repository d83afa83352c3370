// SPDX-License-Identifier: GPL-3.0-or-later
// Captures end to end: the real windows (offscreen) against the virtual instrument's core,
// "启动采集" pressed, captures read out back to back and the newest drawn. Over loopback UDP:
// captures per second and the time from the start of a read-out (the instrument taking the capture)
// to the capture drawn, at 1K and 16K. Over a pty whose peer sends at 5 us per byte (the wire time
// of 2,000,000 bit/s) in 64-byte pieces: the same, next to the wire time of every byte that
// crossed, and the host's overhead over it.
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_windows.h"
#include "link/serial_device.h"
#include "platform/dialogs.h"
#include "platform/velmax_application.h"
#include "scope/probe_choice.h"
#include "scope/scope_module.h"
#include "scope/sim_server.h"
#include "shell/program.h"
#include "sim/request_framer.h"
#include "support/pty_peer.h"
#include "system/system_tab.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using velmax::bench::Options;
using velmax::bench::SilentDialogs;
using velmax::bench::WriteIni;

// The instrument on the master side of a pty, answering at 5 us per byte.
class PacedPtySim {
 public:
  static constexpr auto kPerByte = std::chrono::microseconds(5);
  static constexpr std::size_t kPiece = 64;

  PacedPtySim() : instrument_(norvane::InstrumentConfig{}, clock_, nullptr, nullptr) {
    thread_ = std::thread([this] { Run(); });
  }
  ~PacedPtySim() {
    stop_.store(true);
    thread_.join();
  }
  const std::string& Path() const { return pty_.SlavePath(); }
  std::uint64_t Bytes() const { return bytes_.load(); }  // both directions
  std::vector<SteadyClock::time_point> CaptureTimes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return capture_times_;
  }

 private:
  void Run() {
    norvane::RequestFramer framer;
    std::vector<std::uint8_t> frame;
    std::uint8_t chunk[4096];
    while (!stop_.load()) {
      pollfd p{pty_.MasterDescriptor(), POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) continue;
      const ssize_t n = ::read(pty_.MasterDescriptor(), chunk, sizeof chunk);
      if (n <= 0) continue;
      bytes_.fetch_add(static_cast<std::uint64_t>(n));
      framer.Append(chunk, static_cast<std::size_t>(n), clock_.NowMs());
      while (framer.Next(&frame, clock_.NowMs())) {
        const std::uint32_t before = instrument_.Captures();
        const std::vector<std::uint8_t> reply = instrument_.HandleFrame(frame.data(), frame.size());
        if (instrument_.Captures() != before) {
          std::lock_guard<std::mutex> lock(mutex_);
          capture_times_.push_back(SteadyClock::now());
        }
        Send(reply);
      }
    }
  }
  void Send(const std::vector<std::uint8_t>& reply) {
    const auto start = SteadyClock::now();
    for (std::size_t at = 0; at < reply.size(); at += kPiece) {
      const std::size_t n = std::min(kPiece, reply.size() - at);
      std::this_thread::sleep_until(start + kPerByte * static_cast<int>(at + n));
      pty_.Write(std::vector<std::uint8_t>(reply.begin() + at, reply.begin() + at + n));
    }
    bytes_.fetch_add(reply.size());
  }

  velmax::testing::PtyPeer pty_;
  norvane::SteadySimClock clock_;
  norvane::Instrument instrument_;
  mutable std::mutex mutex_;
  std::vector<SteadyClock::time_point> capture_times_;
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Run {
  int captures = 0;
  double seconds = 0;
  int draws = 0;
  double median_ms = 0;  // start of read-out to drawn
  double p90_ms = 0;
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * (v.size() - 1))];
}

// Presses "启动采集" with depth item `depth` and lets captures run for `seconds` (or at most
// `max_captures` drawn). The display draws the newest capture and skips those between: the
// capture drawn with sequence number k after the press is the k-th the instrument took.
template <typename CaptureTimes>
Run Measure(velmax::Program& program, int depth, double seconds, int max_captures,
            CaptureTimes capture_times) {
  velmax::TForm1& form = program.Form1();
  velmax::ScopeModule& scope = form.Scope();
  velmax::AcquisitionPanel& acquisition = scope.Acquisition();
  acquisition.SampleSizeBox()->setCurrentIndex(depth);
  const std::size_t before = capture_times().size();
  velmax::EngineCommands& engine = program.FormTcp().Commands();
  const std::uint64_t first_sequence = engine.CapturesPublished() + 1;
  std::vector<SteadyClock::time_point> drawn;
  std::vector<std::uint64_t> sequences;
  auto connection = QObject::connect(&scope, &velmax::ScopeModule::CaptureShown,
                                     [&](const velmax::Capture& capture) {
                                       drawn.push_back(SteadyClock::now());
                                       sequences.push_back(capture.sequence);
                                     });
  const auto start = SteadyClock::now();
  acquisition.ButtonStartDSOClick();  // "启动采集"
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < seconds * 1000 && static_cast<int>(drawn.size()) < max_captures) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  const auto end = SteadyClock::now();
  const std::uint64_t published = engine.CapturesPublished() + 1 - first_sequence;
  acquisition.ButtonStopDSOClick();  // "停止采集"
  QObject::disconnect(connection);
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

  const std::vector<SteadyClock::time_point> taken = capture_times();
  std::vector<double> latency;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const std::size_t k = before + static_cast<std::size_t>(sequences[i] - first_sequence);
    if (k >= taken.size()) continue;
    latency.push_back(std::chrono::duration<double, std::milli>(drawn[i] - taken[k]).count());
  }
  Run r;
  r.captures = static_cast<int>(published);
  r.draws = static_cast<int>(drawn.size());
  r.seconds = std::chrono::duration<double>(end - start).count();
  r.median_ms = Percentile(latency, 0.5);
  r.p90_ms = Percentile(latency, 0.9);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  velmax::VelmaxApplication app(argc, argv);
  SilentDialogs dialogs;
  const int depths[2] = {0, 4};  // 1K, 16K

  {
    velmax::testing::SimServer sim;
    QTemporaryDir folder;
    WriteIni(folder, 0);
    velmax::Program program(dialogs, Options(folder));
    program.Form1().System().ScanPort()->setText(QString::number(sim.Port()));
    program.Start();
    std::printf("Loopback UDP, the virtual instrument's core; captures drawn back to back\n");
    for (int depth : depths) {
      const Run r = Measure(program, depth, 3.0, 2000, [&] { return sim.CaptureTimes(); });
      std::printf(
          "  %2dK: %7.1f captures/s (%d in %.2f s), drawn %.1f/s, read-out start to drawn "
          "median %.2f ms, p90 %.2f ms\n",
          1 << depth, r.captures / r.seconds, r.captures, r.seconds, r.draws / r.seconds,
          r.median_ms, r.p90_ms);
    }
    // x10 probes on both channels: every drawn capture is scaled before it is drawn.
    velmax::ProbeChoice& probes = program.Form1().Scope().Acquisition().Probes();
    probes.SetFactor(1, 10.0);
    probes.SetFactor(2, 10.0);
    const Run r = Measure(program, 4, 3.0, 2000, [&] { return sim.CaptureTimes(); });
    std::printf(
        "  16K, x10 probes: %7.1f captures/s (%d in %.2f s), drawn %.1f/s, read-out start to "
        "drawn median %.2f ms, p90 %.2f ms\n",
        r.captures / r.seconds, r.captures, r.seconds, r.draws / r.seconds, r.median_ms, r.p90_ms);
    probes.SetFactor(1, 1.0);
    probes.SetFactor(2, 1.0);
  }
  {
    PacedPtySim sim;
    QTemporaryDir folder;
    WriteIni(folder, 2);
    velmax::Program program(dialogs, Options(folder));
    program.FormTcp().Serial().SetPortName(sim.Path());
    program.FormTcp().Serial().SetActive(true);
    program.Start();
    std::printf("pty, peer paced at 5 us per byte (2,000,000 bit/s), 64-byte pieces\n");
    for (int depth : depths) {
      const std::uint64_t bytes_before = sim.Bytes();
      const Run r =
          Measure(program, depth, depth == 0 ? 3.0 : 6.0, 2000, [&] { return sim.CaptureTimes(); });
      // Every byte of the run, both ways, at its wire time; the run includes the status poll
      // between captures.
      const double wire_s = static_cast<double>(sim.Bytes() - bytes_before) * 5e-6;
      std::printf(
          "  %2dK: %6.2f captures/s (%d in %.2f s), drawn %.2f/s, read-out start to drawn "
          "median %.1f ms; wire time of the run's bytes %.3f s, host overhead %.2f %%\n",
          1 << depth, r.captures / r.seconds, r.captures, r.seconds, r.draws / r.seconds,
          r.median_ms, wire_s, (r.seconds / wire_s - 1.0) * 100.0);
    }
  }
  return 0;
}
