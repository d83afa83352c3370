// SPDX-License-Identifier: GPL-3.0-or-later
// Fakes for driving the command engine and the reply parser by hand: a clock the test moves,
// control snapshots, recorded UI effects, a link control, a reply view, and a scripted peer
// that answers the frames the engine sends, with faults on request. EngineRig ties them into
// one cycle (deliver one read, parse, step the engine), with no thread and no sleeping.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/register_map.h"
#include "link/comm_engine.h"
#include "link/device_state.h"
#include "link/engine_commands.h"
#include "link/engine_io.h"
#include "link/link_control.h"
#include "link/modbus_frames.h"
#include "link/reply_parser.h"
#include "link/reply_view.h"
#include "link/request_builder.h"
#include "link/rx_buffer.h"
#include "support/recording_sink.h"
#include "support/with_crc.h"

namespace velmax::testing {

class FakeClock : public Clock {
 public:
  std::uint32_t NowMs() const override { return now; }
  void Advance(std::uint32_t ms) { now += ms; }
  std::uint32_t now = 1000;
};

class FakeInputs : public EngineInputs {
 public:
  int CommPortIndex() const override { return comm_port; }
  bool AutoReadWave() const override { return auto_read_wave; }
  bool AutoUpgrade() const override { return auto_upgrade; }
  std::uint32_t SampleCount() const override { return sample_count; }
  int SampleRateIndex() const override { return sample_rate_index; }
  std::string InstrumentAddress() const override { return address; }
  std::string InstrumentPort() const override { return port; }
  std::string UpgradeFileName() const override { return upgrade_file; }

  int comm_port = 2;
  bool auto_read_wave = false;
  bool auto_upgrade = false;
  std::uint32_t sample_count = 1024;
  int sample_rate_index = 3;
  std::string address = "127.0.0.1";
  std::string port = "30010";
  std::string upgrade_file = "/home/user/firmware/app.bin";
};

class FakeOutputs : public EngineOutputs {
 public:
  void AddSystemLine(const std::string& line) override { system_lines.push_back(line); }
  void AddLuaLine(const std::string& line) override { lua_lines.push_back(line); }
  void SetUpgradeLabel(const std::string& text) override { upgrade_labels.push_back(text); }
  void SetUpgradeTimeLabel(const std::string& text) override { time_labels.push_back(text); }
  void SetUpgradeTimer(bool on) override { timer_on = on; }
  void ResetUpgradeTimerCount() override {
    timer_count = 0;
    ++timer_resets;
  }
  int UpgradeTimerCount() const override { return timer_count; }
  void ShowLinkProblem(const std::string& text) override { link_problems.push_back(text); }
  void AddDiagnosticLine(const std::string& text) override { diagnostics.push_back(text); }
  void CapturePublished() override { ++capture_notices; }

  int capture_notices = 0;
  std::vector<std::string> link_problems;
  std::vector<std::string> diagnostics;
  std::vector<std::string> system_lines;
  std::vector<std::string> lua_lines;
  std::vector<std::string> upgrade_labels;
  std::vector<std::string> time_labels;
  bool timer_on = false;
  int timer_count = 0;
  int timer_resets = 0;
};

class FakeLinkControl : public LinkControl {
 public:
  bool CanSendNow(bool broadcast) override {
    last_check_broadcast = broadcast;
    if (raise) throw LinkAddressError("unusable address");
    return can_send;
  }
  void ReopenSerial() override { ++reopens; }
  void Wake() override { ++wakes; }
  bool LinkOpen() const override { return link_open; }

  bool can_send = true;
  bool link_open = true;
  bool raise = false;
  bool last_check_broadcast = false;
  int reopens = 0;
  int wakes = 0;
};

class FakeView : public ReplyView {
 public:
  void ShowStatus(const DeviceStatus&) override { ++status_shown; }
  void ShowRawReadings(const DeviceStatus&) override { ++raw_shown; }
  void ShowSearchReply(const DeviceStatus&) override { ++search_shown; }
  void AddCalibLine(const std::string& line) override { calib_lines.push_back(line); }
  void AddSystemLine(const std::string& line) override { system_lines.push_back(line); }
  void AddDiagnosticLine(const std::string& line) override { diagnostics.push_back(line); }

  std::vector<std::string> diagnostics;
  int status_shown = 0;
  int raw_shown = 0;
  int search_shown = 0;
  std::vector<std::string> calib_lines;
  std::vector<std::string> system_lines;
};

inline void PutFloat(std::vector<std::uint8_t>& out, float value) {
  const std::uint32_t bits = FloatBits(value);
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

// The value the peer reports for a sample: capture number, channel, index. Exact in a float
// for up to 15 captures of 16K samples.
inline float PeerSample(int capture, int channel, std::uint32_t index) {
  return static_cast<float>(capture * 1000000 + channel * 100000 + static_cast<int>(index));
}

// The first bytes of a frame as hex text, "01 06 02 1C 00 01".
inline std::string HexHead(const std::vector<std::uint8_t>& frame, std::size_t bytes = 6) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < frame.size() && i < bytes; ++i) {
    if (i) text += ' ';
    text += digits[frame[i] >> 4];
    text += digits[frame[i] & 15];
  }
  return text;
}

// A 03H reply of the given data bytes; the byte-count byte holds their count modulo 256.
inline std::vector<std::uint8_t> ReadReply(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> frame;
  frame.reserve(data.size() + 5);  // one allocation: benchmarks time the peer too
  frame.insert(frame.end(), {0x01, 0x03, static_cast<std::uint8_t>(data.size())});
  frame.insert(frame.end(), data.begin(), data.end());
  return WithCrc(std::move(frame));
}

inline std::vector<std::uint8_t> WaveBlockReply(int capture, int channel, std::uint16_t block) {
  std::vector<std::uint8_t> data;
  data.reserve(4 * reg::kSamplesPerBlock);
  for (std::uint32_t i = 0; i < reg::kSamplesPerBlock; ++i) {
    PutFloat(data, PeerSample(capture, channel, block * reg::kSamplesPerBlock + i));
  }
  return ReadReply(data);
}

// What a fault does to one answer.
enum class Fault { None, Drop, Late, Split, Corrupt, Duplicate, DuplicateInOneRead, Exception };

// Answers requests like the instrument, one answer per request. Each answer becomes one or
// more reads, each due at a time of the fake clock. A fault hook may spoil any answer.
class ScriptedPeer {
 public:
  struct Read {
    std::vector<std::uint8_t> bytes;
    std::uint32_t due = 0;
  };

  // Returns the fault for the index-th request seen (counted from 0).
  std::function<Fault(const std::vector<std::uint8_t>& request, int index)> fault;
  std::uint32_t late_ms = 1500;        // delay of a Late answer
  std::uint32_t duplicate_gap_ms = 5;  // the second copy of a Duplicate answer comes later
  std::uint32_t answer_delay_ms = 0;   // the instrument's turnaround
  bool present = true;                 // false: nothing answers (cable pulled)
  bool mac_prefix_search = false;
  int instruments = 1;                              // answers to a search broadcast
  int capture = 0;                                  // counts read-out starts (06H 0x021C = 1)
  std::vector<std::vector<std::uint8_t>> requests;  // every frame seen, in order

  // The instrument's own answer, or nothing.
  std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& request) {
    std::size_t at = 0;
    if (request.size() >= 14 && request[0] == 0xFF) at = 6;  // MAC-prefixed
    const std::uint8_t function = request[at + 1];
    const std::uint16_t r = ReadU16BE(&request[at + 2]);
    const std::uint16_t q = ReadU16BE(&request[at + 4]);
    switch (function) {
      case 0x03:
        return ReadAnswer(r, q);
      case 0x06:
        if (r == reg::kStartReadout) ++capture;
        return request;  // echo
      case 0x10:
      case 0x0F:
        return WithCrc(
            {0x01, function, request[at + 2], request[at + 3], request[at + 4], request[at + 5]});
      case 0x64:
      case 0x65:
        return WithCrc({0x01, function, 0x00});
      case 0x15:  // the acknowledgement repeats the record number
        return WithCrc({0x01, function, request[at + 6], request[at + 7]});
      default:
        return {};
    }
  }

  void Take(const RecordedFrame& frame, std::uint32_t now) {
    const int index = static_cast<int>(requests.size());
    requests.push_back(frame.bytes);
    if (!present) return;
    const bool search = frame.broadcast && frame.bytes.size() == 14 && frame.bytes[7] == 0x03;
    const int answers = search ? instruments : (frame.broadcast ? 0 : 1);
    for (int n = 0; n < answers; ++n) {
      std::vector<std::uint8_t> answer =
          search ? IdentityReply(static_cast<std::uint8_t>(n)) : Answer(frame.bytes);
      if (answer.empty()) continue;
      const Fault f = fault ? fault(frame.bytes, index) : Fault::None;
      Queue(std::move(answer), f, frame.bytes, now + answer_delay_ms);
    }
  }

  bool Pending() const { return !reads_.empty(); }

  // What has arrived by now is thrown away: the link empties its input before each send.
  void DropArrived(std::uint32_t now) {
    for (auto it = reads_.begin(); it != reads_.end();) {
      it = static_cast<std::int32_t>(now - it->due) >= 0 ? reads_.erase(it) : it + 1;
    }
  }

  // The next read due by now, one per engine cycle as the link delivers them.
  bool NextRead(std::uint32_t now, std::vector<std::uint8_t>& out) {
    for (auto it = reads_.begin(); it != reads_.end(); ++it) {
      if (static_cast<std::int32_t>(now - it->due) >= 0) {
        out = std::move(it->bytes);
        reads_.erase(it);
        return true;
      }
    }
    return false;
  }

  std::vector<std::uint8_t> IdentityReply(std::uint8_t n) const {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 12; ++i) data.push_back(static_cast<std::uint8_t>(0xA0 + i));
    data.insert(data.end(), {0x01, 0x00, 0x01, 0x23});                       // versions
    data.insert(data.end(), {0x00, 0x11, 0x22, 0x33, 0x44, n});              // MAC
    data.insert(data.end(), {127, 0, 0, static_cast<std::uint8_t>(1 + n)});  // address
    data.insert(data.end(), {255, 255, 255, 0, 127, 0, 0, 254});             // mask, gateway
    data.insert(data.end(), {0x75, 0x3A});                                   // port 30010
    data.insert(data.end(), {127, 0, 0, 100, 0x75, 0x30});                   // management
    std::vector<std::uint8_t> frame = ReadReply(data);
    if (mac_prefix_search) frame.insert(frame.begin(), {0x00, 0x11, 0x22, 0x33, 0x44, n});
    return frame;
  }

 private:
  std::vector<std::uint8_t> ReadAnswer(std::uint16_t r, std::uint16_t q) const {
    if (r >= reg::kCh1WaveBlock && r < reg::kCh1WaveBlock + reg::kWaveBlockSpan) {
      return WaveBlockReply(capture, 1, static_cast<std::uint16_t>(r - reg::kCh1WaveBlock));
    }
    if (r >= reg::kCh2WaveBlock && r < reg::kCh2WaveBlock + reg::kWaveBlockSpan) {
      return WaveBlockReply(capture, 2, static_cast<std::uint16_t>(r - reg::kCh2WaveBlock));
    }
    std::vector<std::uint8_t> data;
    for (std::uint16_t i = 0; i < q; ++i) {
      data.push_back(static_cast<std::uint8_t>((r + i) >> 8));
      data.push_back(static_cast<std::uint8_t>(r + i));
    }
    return ReadReply(data);
  }

  void Queue(std::vector<std::uint8_t> answer, Fault f, const std::vector<std::uint8_t>& request,
             std::uint32_t now) {
    switch (f) {
      case Fault::None:
        reads_.push_back({std::move(answer), now});
        return;
      case Fault::Drop:
        return;
      case Fault::Late:
        reads_.push_back({std::move(answer), now + late_ms});
        return;
      case Fault::Split: {
        const std::size_t half = answer.size() / 2;
        reads_.push_back({{answer.begin(), answer.begin() + half}, now});
        reads_.push_back({{answer.begin() + half, answer.end()}, now});
        return;
      }
      case Fault::Corrupt:
        answer[answer.size() / 2] ^= 0x5A;
        reads_.push_back({std::move(answer), now});
        return;
      case Fault::Duplicate:
        reads_.push_back({answer, now});
        reads_.push_back({std::move(answer), now + duplicate_gap_ms});
        return;
      case Fault::DuplicateInOneRead: {
        std::vector<std::uint8_t> twice = answer;
        twice.insert(twice.end(), answer.begin(), answer.end());
        reads_.push_back({std::move(twice), now});
        return;
      }
      case Fault::Exception: {
        const std::size_t at = request[0] == 0xFF && request.size() >= 14 ? 6 : 0;
        reads_.push_back(
            {WithCrc({0x01, static_cast<std::uint8_t>(request[at + 1] | 0x80), 0x02}), now});
        return;
      }
    }
  }

  std::deque<Read> reads_;
};

// Keeps every frame, and the frames of the current cycle apart for the peer.
class RigSink : public RecordingSink {
 public:
  void SendFrame(const std::uint8_t* bytes, std::size_t n) override {
    if (before_send) before_send();
    RecordingSink::SendFrame(bytes, n);
    fresh.push_back({false, std::vector<std::uint8_t>(bytes, bytes + n)});
  }
  void BroadcastFrame(const std::uint8_t* bytes, std::size_t n) override {
    if (before_send) before_send();
    RecordingSink::BroadcastFrame(bytes, n);
    fresh.push_back({true, std::vector<std::uint8_t>(bytes, bytes + n)});
  }
  std::vector<RecordedFrame> fresh;
  std::function<void()> before_send;
};

// Engine, parser and peer in one loop, as the engine thread runs them over the serial port:
// deliver one read to RxBuffer and parse it (a reply cut short is judged once no byte has
// come for the inter-byte gap), then step CommTask once. Each send first empties the input.
class EngineRig {
 public:
  static constexpr std::uint32_t kGapMs = 20;

  EngineRig()
      : parser(in_flight, state, view, rx),
        engine(builder, in_flight, inputs, outputs, clock, link, state) {
    sink.before_send = [this] {
      peer.DropArrived(clock.now);
      rx.RxLength = 0;
    };
  }

  void Cycle() {
    std::vector<std::uint8_t> read;
    if (peer.NextRead(clock.now, read)) {
      rx.Append(read.data(), read.size());
      parser.ParseReceived(false);
      last_read_ms = clock.now;
    } else if (rx.RxLength > 0 && clock.now - last_read_ms >= kGapMs) {
      parser.ParseReceived(true);
    }
    engine.CommTask();
    sent_this_cycle.swap(sink.fresh);
    sink.fresh.clear();
    for (const auto& frame : sent_this_cycle) peer.Take(frame, clock.now);
    sent += sent_this_cycle.size();
  }

  // Runs cycles, moving the clock by step_ms after each, until done() or the cycle budget
  // is spent. Returns whether done() became true.
  bool RunUntil(const std::function<bool()>& done, int max_cycles = 100000,
                std::uint32_t step_ms = 1) {
    for (int i = 0; i < max_cycles; ++i) {
      if (done()) return true;
      Cycle();
      clock.Advance(step_ms);
    }
    return done();
  }

  // Frames sent since the rig was built (or since the sink was cleared), as hex text.
  std::vector<std::string> FrameHeads(std::size_t bytes = 6) const {
    std::vector<std::string> heads;
    for (const auto& f : sink.Frames()) heads.push_back(HexHead(f.bytes, bytes));
    return heads;
  }

  // A fault for every request whose first bytes read `head`.
  void FaultOn(const std::string& head, Fault f) {
    peer.fault = [head, f](const std::vector<std::uint8_t>& request, int) {
      return HexHead(request, 64).rfind(head, 0) == 0 ? f : Fault::None;
    };
  }

  FakeClock clock;
  FakeInputs inputs;
  FakeOutputs outputs;
  FakeLinkControl link;
  FakeView view;
  RigSink sink;
  ExchangeInFlight in_flight;
  RequestBuilder builder{sink, in_flight};
  DeviceState state;
  RxBuffer rx;
  ScriptedPeer peer;
  ReplyParser parser;
  CommEngine engine;
  std::vector<RecordedFrame> sent_this_cycle;
  std::size_t sent = 0;  // frames sent so far
  std::uint32_t last_read_ms = 0;
};

}  // namespace velmax::testing
