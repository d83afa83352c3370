// SPDX-License-Identifier: GPL-3.0-or-later
// The whole link (engine thread, reply parser, command engine) next to a bare client that
// sends the same requests and reads each reply whole, both against the same scripted
// instrument in the same run, over a pty and over loopback UDP. Prints:
//  - exchanges per second against an instant instrument (goal: the link >= 0.9 of the bare);
//  - 1K and 16K read-outs against an instrument paced at 200,000 bytes/s (2,000,000 bit/s),
//    on the pty in 64-byte pieces: time above the replies' own wire time (goal < 2 %, within
//    0.5 points of the bare client);
//  - wake-ups per second of the engine thread, idle and during captures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bare_client.h"
#include "core/register_map.h"
#include "idle_link.h"
#include "link/engine_thread.h"
#include "link/link_session.h"
#include "link/modbus_frames.h"
#include "link/serial_device.h"
#include "support/engine_fakes.h"
#include "support/fake_link_io.h"
#include "support/pty_instrument.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using velmax::testing::PtyInstrument;
using velmax::testing::ScriptedPeer;
namespace reg = velmax::reg;

constexpr double kWireBytesPerSecond = 200000.0;

using velmax::bench::BareClient;
using velmax::bench::BareSerial;
using velmax::bench::BareUdp;
using velmax::bench::ReadoutRequests;
using velmax::bench::UdpInstrument;
using velmax::testing::SilentView;

double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

// Read-outs as the instrument sees them: from the start request to the status request.
class ReadoutTimer {
 public:
  void Take(const Bytes& request) {
    if (request.size() < 6) return;
    const std::uint16_t r = velmax::ReadU16BE(&request[2]);
    const auto now = SteadyClock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    ++requests_;
    if (request[1] == reg::kFnWriteSingle && r == reg::kStartReadout) {
      started_ = now;
      running_ = true;
    } else if (request[1] == reg::kFnReadHolding && r == reg::kStatusBlock && running_) {
      durations_.push_back(Seconds(now - started_));
      running_ = false;
    }
  }
  std::size_t Readouts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return durations_.size();
  }
  long Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  double Mean() const {
    std::lock_guard<std::mutex> lock(mutex_);
    double sum = 0;
    for (double d : durations_) sum += d;
    return durations_.empty() ? 0 : sum / static_cast<double>(durations_.size());
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    durations_.clear();
    running_ = false;
    requests_ = 0;
  }

 private:
  mutable std::mutex mutex_;
  SteadyClock::time_point started_;
  bool running_ = false;
  long requests_ = 0;
  std::vector<double> durations_;
};

// The link in the program's shape. The engine reads on without waiting for a display, so
// none runs here: a thread polling for captures would only take CPU from the two measured.
struct LinkRun {
  LinkRun(bool usb, const std::string& path, std::uint16_t port)
      : session(inputs, outputs, view, clock, velmax::LinkSettings{"127.255.255.255"}) {
    if (usb) {
      inputs.comm_port_index = 2;
      session.Serial().SetPortName(path);
      session.Serial().SetActive(true);
    } else {
      inputs.SetAddress("127.0.0.1");
      inputs.SetPort(port);
    }
    session.Start();
  }
  ~LinkRun() {
    inputs.auto_read_wave = false;
    session.Stop();
  }

  velmax::testing::FakeLinkInputs inputs;
  velmax::testing::FakeLinkOutputs outputs;
  SilentView view;
  velmax::SystemClock clock;
  velmax::LinkSession session;
};

struct Figures {
  double exchanges_per_second = 0;
  double readout_seconds = 0;
  double wakeups_per_second = 0;
};

Figures RunLink(bool usb, const std::string& path, std::uint16_t port, ReadoutTimer& timer,
                std::uint32_t samples, std::size_t readouts, double seconds) {
  LinkRun run(usb, path, port);
  timer.Reset();
  run.inputs.sample_count = samples;
  const std::uint64_t wakeups_before = run.session.Thread().Wakeups();
  const auto start = SteadyClock::now();
  run.inputs.auto_read_wave = true;
  run.session.Wake();
  while (Seconds(SteadyClock::now() - start) < seconds || timer.Readouts() < readouts) {
    if (Seconds(SteadyClock::now() - start) > 60) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double elapsed = Seconds(SteadyClock::now() - start);
  Figures f;
  f.exchanges_per_second = static_cast<double>(timer.Requests()) / elapsed;
  f.readout_seconds = timer.Mean();
  f.wakeups_per_second =
      static_cast<double>(run.session.Thread().Wakeups() - wakeups_before) / elapsed;
  return f;
}

Figures RunBare(BareClient& client, ReadoutTimer& timer, std::uint32_t samples,
                std::size_t readouts, double seconds) {
  timer.Reset();
  const auto requests = ReadoutRequests(samples);
  const auto start = SteadyClock::now();
  while (Seconds(SteadyClock::now() - start) < seconds || timer.Readouts() < readouts) {
    if (Seconds(SteadyClock::now() - start) > 60) break;
    for (const auto& r : requests) client.Exchange(r);
  }
  const double elapsed = Seconds(SteadyClock::now() - start);
  Figures f;
  f.exchanges_per_second = static_cast<double>(timer.Requests()) / elapsed;
  f.readout_seconds = timer.Mean();
  return f;
}

// One line of read-out figures: the link's and the bare client's time above the wire time.
void PrintReadout(const char* over, std::uint32_t samples, double wire, const Figures& link,
                  const Figures& plain) {
  std::printf(
      "  %s %6u samples: wire %.1f ms; link %.1f ms (+%.2f %%), bare %.1f ms (+%.2f %%); "
      "engine wake-ups %.0f/s\n",
      over, samples, wire * 1e3, link.readout_seconds * 1e3,
      100.0 * (link.readout_seconds - wire) / wire, plain.readout_seconds * 1e3,
      100.0 * (plain.readout_seconds - wire) / wire, link.wakeups_per_second);
}

// Wire time of the replies of one read-out (start echo and the blocks of both channels).
double WireSeconds(std::uint32_t samples) {
  const double bytes = reg::kEchoReplyBytes + 2.0 * (samples / reg::kSamplesPerBlock) *
                                                  reg::ReadReplyBytes(reg::kWaveBlockRegisters);
  return bytes / kWireBytesPerSecond;
}

// Exchanges inside a read-out (the start write and the blocks, up to the status request):
// the hand-over of each capture to the display is left out, as the bare client has none.
double ExchangesPerSecond(const Figures& f, std::uint32_t samples) {
  return (1.0 + 2.0 * samples / reg::kSamplesPerBlock) / f.readout_seconds;
}

// One line of exchange figures: the link's rate against the bare client's.
void PrintExchanges(const char* over, const Figures& link, const Figures& plain) {
  const double a = ExchangesPerSecond(link, 1024), b = ExchangesPerSecond(plain, 1024);
  std::printf(
      "  %s: link %.0f/s, bare client %.0f/s, ratio %.2f (goal >= 0.9); overall with "
      "the display hand-over %.0f/s\n",
      over, a, b, a / b, link.exchanges_per_second);
}

void Exchanges() {
  std::printf("Exchanges per second against an instant instrument, inside 1K read-outs\n");
  {
    ReadoutTimer timer;
    PtyInstrument pty({0, {}, 0, [&](const Bytes& r) { timer.Take(r); }, {}});
    const Figures link = RunLink(true, pty.SlavePath(), 0, timer, 1024, 0, 2.0);
    BareSerial bare(pty.SlavePath());
    const Figures plain = RunBare(bare, timer, 1024, 0, 2.0);
    PrintExchanges("pty", link, plain);
  }
  {
    ReadoutTimer timer;
    UdpInstrument udp(0, [&](const Bytes& r) { timer.Take(r); });
    const Figures link = RunLink(false, "", udp.Port(), timer, 1024, 0, 2.0);
    BareUdp bare(udp.Port());
    const Figures plain = RunBare(bare, timer, 1024, 0, 2.0);
    PrintExchanges("UDP", link, plain);
  }
}

void Captures();

int main_exchanges_only() {
  Exchanges();
  return 0;
}

void Captures() {
  std::printf("Read-outs against an instrument paced at 200,000 bytes/s: time above wire time\n");
  for (const std::uint32_t samples : {1024u, 16384u}) {
    const std::size_t readouts = samples == 1024 ? 20 : 5;
    const double wire = WireSeconds(samples);
    {
      ReadoutTimer timer;
      PtyInstrument pty({64, {}, kWireBytesPerSecond, [&](const Bytes& r) { timer.Take(r); }, {}});
      const Figures link = RunLink(true, pty.SlavePath(), 0, timer, samples, readouts, 0);
      BareSerial bare(pty.SlavePath());
      const Figures plain = RunBare(bare, timer, samples, readouts, 0);
      PrintReadout("pty", samples, wire, link, plain);
    }
    {
      ReadoutTimer timer;
      UdpInstrument udp(kWireBytesPerSecond, [&](const Bytes& r) { timer.Take(r); });
      const Figures link = RunLink(false, "", udp.Port(), timer, samples, readouts, 0);
      BareUdp bare(udp.Port());
      const Figures plain = RunBare(bare, timer, samples, readouts, 0);
      PrintReadout("UDP", samples, wire, link, plain);
    }
  }
}

void Idle() {
  velmax::bench::IdleLink link;
  const std::uint64_t before = link.session.Thread().Wakeups();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  std::printf("Engine thread idle, nothing to do: %.1f wake-ups per second (goal 0)\n",
              static_cast<double>(link.session.Thread().Wakeups() - before) / 3.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "exchanges") return main_exchanges_only();
  Idle();
  Exchanges();
  Captures();
  return 0;
}
