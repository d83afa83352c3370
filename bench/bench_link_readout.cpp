// SPDX-License-Identifier: GPL-3.0-or-later
// Capture read-outs through the whole link (engine thread, reply parser, command engine)
// against an instant peer, over loopback UDP and over a pty. Prints, per link and depth, the
// read-out time next to the time its bytes take on the wire at 2,000,000 bit/s, and the
// turnaround: from the peer's reply leaving to the next request arriving at the peer.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "idle_link.h"
#include "link/link_session.h"
#include "link/modbus_frames.h"
#include "support/fake_link_io.h"
#include "support/pty_peer.h"
#include "support/udp_peer.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

using velmax::testing::SilentView;

// One request as the peer saw it: when it arrived, when the answer had left.
struct Exchange {
  std::uint8_t function = 0;
  std::uint16_t reg = 0;
  std::size_t request_bytes = 0;
  std::size_t reply_bytes = 0;
  Clock::time_point arrived;
  Clock::time_point answered;
};

class Timeline {
 public:
  void Add(const Exchange& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    exchanges_.push_back(e);
  }
  std::vector<Exchange> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Exchange> out;
    out.swap(exchanges_);
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<Exchange> exchanges_;
};

// The answers of an instrument that needs no time at all: 06H echoed, 03H with zeros.
bool Answer(const std::uint8_t* request, std::size_t n, Bytes* reply) {
  if (n != 8 || request[0] != 0x01 || !velmax::CrcOk(request, n)) return false;
  if (request[1] == 0x06) {
    reply->assign(request, request + n);
    return true;
  }
  if (request[1] != 0x03) return false;
  const std::uint16_t count = velmax::ReadU16BE(request + 4);
  reply->assign(3 + 2 * count + 2, 0);
  (*reply)[0] = 0x01;
  (*reply)[1] = 0x03;
  (*reply)[2] = static_cast<std::uint8_t>(2 * count);
  velmax::AppendCrc(reply->data(), 0, 3 + 2 * count);
  return true;
}

Exchange Record(const std::uint8_t* request, std::size_t reply_bytes, Clock::time_point arrived) {
  Exchange e;
  e.function = request[1];
  e.reg = velmax::ReadU16BE(request + 2);
  e.request_bytes = 8;
  e.reply_bytes = reply_bytes;
  e.arrived = arrived;
  e.answered = Clock::now();
  return e;
}

class UdpInstantPeer {
 public:
  explicit UdpInstantPeer(Timeline& timeline) : timeline_(timeline), thread_([this] { Run(); }) {}
  ~UdpInstantPeer() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t Port() const { return peer_.Port(); }

 private:
  void Run() {
    Bytes reply;
    while (!stop_) {
      const auto got = peer_.Receive(std::chrono::milliseconds(100));
      if (!got) continue;
      const auto arrived = Clock::now();
      if (!Answer(got->bytes.data(), got->bytes.size(), &reply)) continue;
      peer_.Reply(*got, reply);
      timeline_.Add(Record(got->bytes.data(), reply.size(), arrived));
    }
  }

  Timeline& timeline_;
  velmax::testing::UdpPeer peer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class PtyInstantPeer {
 public:
  explicit PtyInstantPeer(Timeline& timeline) : timeline_(timeline), thread_([this] { Run(); }) {}
  ~PtyInstantPeer() {
    stop_ = true;
    thread_.join();
  }
  const std::string& SlavePath() const { return pty_.SlavePath(); }

 private:
  void Run() {
    Bytes pending;
    Bytes reply;
    while (!stop_) {
      pollfd pfd{pty_.MasterDescriptor(), POLLIN, 0};
      if (::poll(&pfd, 1, 100) <= 0) continue;
      std::uint8_t chunk[4096];
      const ssize_t got = ::read(pty_.MasterDescriptor(), chunk, sizeof chunk);
      if (got <= 0) continue;
      const auto arrived = Clock::now();
      pending.insert(pending.end(), chunk, chunk + got);
      while (pending.size() >= 8) {
        if (!Answer(pending.data(), 8, &reply)) {
          pending.erase(pending.begin());
          continue;
        }
        pty_.Write(reply);  // one write, so the reply reaches the reader in one piece
        timeline_.Add(Record(pending.data(), reply.size(), arrived));
        pending.erase(pending.begin(), pending.begin() + 8);
      }
    }
  }

  Timeline& timeline_;
  velmax::testing::PtyPeer pty_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::seconds deadline = std::chrono::seconds(20)) {
  const auto end = Clock::now() + deadline;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t index = static_cast<std::size_t>(p * (values.size() - 1) + 0.5);
  return values[index];
}

struct Result {
  std::vector<double> readout_ms;
  std::vector<double> turnaround_us;
  std::size_t wire_bytes = 0;
  int broken = 0;
};

// Measures `runs` read-outs of `samples` samples per channel. A read-out runs from the start
// request (06H 0x021C) to the status request that follows the last CH2 block.
Result Measure(velmax::LinkSession& session, velmax::testing::FakeLinkInputs& inputs,
               Timeline& timeline, std::uint32_t samples, int runs) {
  Result result;
  velmax::EngineCommands& commands = session.Commands();
  inputs.sample_count = samples;
  const std::size_t blocks = 2 * samples / 256;
  // One read-out per run: a limit of one capture, as a single-trigger start asks.
  std::uint64_t published = commands.CapturesPublished();
  auto idle_with_capture = [&] {
    return commands.CapturesPublished() > published && commands.CommStep() == 0;
  };
  auto idle = [&] { return commands.CommStep() == 0; };
  inputs.auto_read_wave = false;
  if (!WaitUntil(idle)) {
    result.broken = runs;
    return result;
  }
  for (int run = 0; run < runs; ++run) {
    timeline.Take();
    published = commands.CapturesPublished();
    commands.LimitCaptures(1);
    inputs.auto_read_wave = true;
    session.Wake();
    const bool done = WaitUntil(idle_with_capture);
    inputs.auto_read_wave = false;
    if (!done) {
      ++result.broken;
      break;
    }
    const auto log = timeline.Take();
    // 06H start, the blocks, then 0x0008 and 0x0040.
    if (log.size() != blocks + 3 || log[0].function != 0x06 || log[blocks + 1].reg != 0x0008) {
      ++result.broken;
      continue;
    }
    result.readout_ms.push_back(
        std::chrono::duration<double, std::milli>(log[blocks + 1].arrived - log[0].arrived)
            .count());
    std::size_t bytes = 0;
    for (std::size_t i = 0; i <= blocks; ++i) bytes += log[i].request_bytes + log[i].reply_bytes;
    result.wire_bytes = bytes;
    for (std::size_t i = 1; i <= blocks; ++i) {
      result.turnaround_us.push_back(
          std::chrono::duration<double, std::micro>(log[i].arrived - log[i - 1].answered).count());
    }
  }
  inputs.auto_read_wave = false;
  return result;
}

void Print(const char* link, std::uint32_t samples, const Result& r) {
  // 8N1: ten bit times per byte.
  const double wire_ms = r.wire_bytes * 10.0 / 2000000.0 * 1000.0;
  std::printf(
      "%-4s %5uK: read-out median %8.2f ms  p99 %8.2f ms  (wire at 2 Mbit/s %7.2f ms "
      "for %zu bytes)  turnaround median %6.1f us  p99 %6.1f us  runs %zu  broken %d\n",
      link, samples / 1024, Percentile(r.readout_ms, 0.5), Percentile(r.readout_ms, 0.99), wire_ms,
      r.wire_bytes, Percentile(r.turnaround_us, 0.5), Percentile(r.turnaround_us, 0.99),
      r.readout_ms.size(), r.broken);
}

// 1K and 16K read-outs over a session that is not started yet; stops it after.
void MeasureBothDepths(const char* link, velmax::LinkSession& session,
                       velmax::testing::FakeLinkInputs& inputs, Timeline& timeline) {
  session.Start();
  Print(link, 1024, Measure(session, inputs, timeline, 1024, 200));
  Print(link, 16384, Measure(session, inputs, timeline, 16384, 50));
  session.Stop();
}

}  // namespace

int main() {
  Timeline timeline;
  velmax::testing::FakeLinkOutputs outputs;
  SilentView view;
  velmax::SystemClock clock;

  {
    velmax::testing::FakeLinkInputs inputs;
    UdpInstantPeer peer(timeline);
    inputs.SetAddress("127.0.0.1");
    inputs.SetPort(peer.Port());
    velmax::LinkSession session(inputs, outputs, view, clock, {"127.255.255.255"});
    MeasureBothDepths("UDP", session, inputs, timeline);
  }
  {
    velmax::testing::FakeLinkInputs inputs;
    PtyInstantPeer peer(timeline);
    inputs.comm_port_index = 2;
    velmax::LinkSession session(inputs, outputs, view, clock, {"127.255.255.255"});
    session.Serial().SetPortName(peer.SlavePath());
    session.Serial().SetActive(true);
    MeasureBothDepths("pty", session, inputs, timeline);
  }
  for (const auto& line : outputs.SystemLines()) std::printf("system line: %s\n", line.c_str());
  return 0;
}
