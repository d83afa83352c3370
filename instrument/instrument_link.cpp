// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/instrument_link.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <utility>

#include "link/engine_steps.h"
#include "link/link_parts.h"

namespace velmax::instrument {
namespace {

constexpr int kNetworkIndex = 0;  // ComboBoxCommPort: any item but "2-USB" is the network
// An immediate send waits for its answer for CommEngine::kImmediateLimitMs.
constexpr int kImmediateGuardMs = static_cast<int>(CommEngine::kImmediateLimitMs) + 500;

// What the engine reads of the "controls": fixed by the command line, read on this thread.
class CliInputs : public EngineInputs {
 public:
  int CommPortIndex() const override { return comm_port_index; }
  bool AutoReadWave() const override { return auto_read_wave.load(); }
  bool AutoUpgrade() const override { return false; }
  std::uint32_t SampleCount() const override { return sample_count.load(); }
  int SampleRateIndex() const override { return sample_rate_index.load(); }
  std::string InstrumentAddress() const override { return address; }
  std::string InstrumentPort() const override { return port; }
  std::string UpgradeFileName() const override { return upgrade_file; }

  int comm_port_index = kNetworkIndex;
  std::atomic<bool> auto_read_wave{false};
  std::atomic<std::uint32_t> sample_count{1024};
  std::atomic<int> sample_rate_index{12};
  std::string address;
  std::string port;
  std::string upgrade_file;
};

// The window's logs become lists the commands read; labels go to a callback.
class CliOutputs : public EngineOutputs, public ReplyView {
 public:
  // EngineOutputs
  void AddSystemLine(const std::string& utf8) override {
    if (system_line) {
      system_line(utf8);
    } else {
      system_lines.push_back(utf8);
    }
  }
  void AddLuaLine(const std::string& utf8) override { lua_lines.push_back(utf8); }
  void SetUpgradeLabel(const std::string& utf8) override {
    if (upgrade_label) upgrade_label(utf8);
  }
  void SetUpgradeTimeLabel(const std::string& utf8) override {
    if (upgrade_time_label) upgrade_time_label(utf8);
  }
  void SetUpgradeTimer(bool on) override {
    if (on && !timer_on) timer_start = std::chrono::steady_clock::now();
    timer_on = on;
  }
  void ResetUpgradeTimerCount() override { timer_start = std::chrono::steady_clock::now(); }
  // The first refusal since the last TakeRefusal, as the engine took it: the engine may send
  // its next request in the same cycle, so nothing seen between cycles could tell.
  void ExchangeRefused(std::uint8_t code) override {
    if (!refusal) refusal = Outcome{Outcome::Kind::kRefused, code};
  }
  int UpgradeTimerCount() const override {
    if (!timer_on) return 0;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::steady_clock::now() - timer_start)
                                .count());
  }

  // ReplyView
  void ShowStatus(const DeviceStatus&) override {}
  void ShowRawReadings(const DeviceStatus&) override {}
  void ShowSearchReply(const DeviceStatus& state) override {
    if (search_reply && state.DeviceCount > 0) {
      search_reply(state.DeviceTable[static_cast<std::size_t>(state.DeviceCount - 1)]);
    }
  }
  void AddCalibLine(const std::string&) override {}

  std::vector<std::string> system_lines;
  std::vector<std::string> lua_lines;
  std::function<void(const std::string&)> system_line;
  std::function<void(const std::string&)> upgrade_label;
  std::function<void(const std::string&)> upgrade_time_label;
  std::function<void(const DeviceRecord&)> search_reply;
  bool timer_on = false;
  std::chrono::steady_clock::time_point timer_start{};
  std::optional<Outcome> refusal;
};

}  // namespace

// The window's own link pieces, driven from this thread (their engine thread never starts).
struct InstrumentLink::Impl {
  explicit Impl(const LinkTarget& target)
      : parts(inputs, outputs, outputs, clock, target.broadcast) {}

  bool Idle() const {
    return parts.engine.CommStep() == step::kIdle && !parts.engine.CommandPosted() &&
           parts.engine.QueuedImmediates() == 0;
  }

  SystemClock clock;
  CliInputs inputs;
  CliOutputs outputs;
  LinkParts parts;
  std::function<bool()> interrupted;
  std::chrono::steady_clock::time_point interruption_checked{};
};

InstrumentLink::InstrumentLink(const LinkTarget& target) {
  try {
    impl_ = std::make_unique<Impl>(target);
  } catch (const UdpError& error) {
    throw LinkOpenError(error.what());
  }
  CliInputs& inputs = impl_->inputs;
  inputs.address = target.address;
  inputs.port = target.port;
  if (target.serial) {
    inputs.comm_port_index = DeviceLink::kUsbIndex;
    impl_->parts.serial.SetPortName(target.serial_path);
    try {
      impl_->parts.serial.SetActive(true);
    } catch (const std::exception& error) {
      throw LinkOpenError(error.what());
    }
  }
}

InstrumentLink::~InstrumentLink() = default;

EngineCommands& InstrumentLink::Commands() { return impl_->parts.engine; }
const DeviceState& InstrumentLink::State() const { return impl_->parts.state; }

void InstrumentLink::SetAutoReadWave(bool on) { impl_->inputs.auto_read_wave.store(on); }
void InstrumentLink::SetSampleCount(std::uint32_t samples) {
  impl_->inputs.sample_count.store(samples);
}
void InstrumentLink::SetSampleRateIndex(int index) { impl_->inputs.sample_rate_index.store(index); }
void InstrumentLink::SetUpgradeFileName(const std::string& name) {
  impl_->inputs.upgrade_file = name;
}

void InstrumentLink::SetInterruption(std::function<bool()> interrupted) {
  impl_->interrupted = std::move(interrupted);
}

std::function<bool()> InstrumentLink::TakeInterruption() {
  return std::exchange(impl_->interrupted, nullptr);
}

bool InstrumentLink::RunUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const auto check_every = std::chrono::milliseconds(kInterruptionCheckMs);
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    // Asked at most every check_every: the check may have to take the interpreter's lock.
    if (impl_->interrupted && now - impl_->interruption_checked >= check_every) {
      impl_->interruption_checked = now;
      if (impl_->interrupted()) throw Interrupted();
    }
    const int wait = impl_->parts.link.EngineCycle();
    if (done()) return true;
    if (wait == 0) continue;
    // Never past the caller's deadline; the engine's own limits end a wait earlier.
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1);
    if (impl_->interrupted && left > kInterruptionCheckMs) left = kInterruptionCheckMs;
    impl_->parts.thread.WaitForActivity(wait < 0 || wait > left ? left : wait);
  }
  return true;
}

bool InstrumentLink::RunUntilIdle(int timeout_ms) {
  return RunUntil([this] { return impl_->Idle(); }, timeout_ms);
}

Outcome InstrumentLink::LastOutcome() const {
  Outcome outcome;
  if (impl_->parts.in_flight.ReplyFailed()) {
    outcome.kind = Outcome::Kind::kRefused;
    outcome.exception_code = impl_->parts.in_flight.ExceptionCode();
  } else if (impl_->parts.in_flight.ReplyOk() != 0) {
    outcome.kind = Outcome::Kind::kAnswered;
  }
  return outcome;
}

bool InstrumentLink::Refused() const { return impl_->outputs.refusal.has_value(); }

std::optional<Outcome> InstrumentLink::TakeRefusal() {
  return std::exchange(impl_->outputs.refusal, std::nullopt);
}

Outcome InstrumentLink::Posted(const std::function<void()>& post, int guard_ms) {
  RunUntilIdle(kPostedGuardMs);
  post();
  // The engine takes the command in its next cycle and is idle again once the exchange
  // ended: answered, refused, or past its limit.
  bool taken = false;
  RunUntil(
      [&] {
        if (impl_->parts.engine.CommandPosted()) return false;
        if (impl_->parts.engine.CommStep() != step::kIdle) taken = true;
        return taken && impl_->Idle();
      },
      guard_ms);
  return LastOutcome();
}

EngineCommands::UpgradeEnd InstrumentLink::Upgrade(std::vector<std::uint8_t> image, int guard_ms) {
  RunUntilIdle(kPostedGuardMs);
  CommEngine& engine = impl_->parts.engine;
  engine.SetUpgradeImage(std::move(image));
  engine.RequestCommStep(step::kUpgradeStart);
  // The first cycle applies the request; from then on an idle engine has ended the upgrade,
  // and the end it recorded says how, whichever steps passed within one cycle.
  int checks = 0;
  RunUntil([&] { return ++checks > 1 && impl_->Idle(); }, guard_ms);
  return engine.LastUpgradeEnd();
}

Outcome InstrumentLink::Immediate(const std::function<void()>& send) {
  RunUntilIdle(kPostedGuardMs);
  send();
  if (impl_->parts.engine.QueuedImmediates() == 0) return Outcome{};  // dropped: the port is closed
  // Once the queue is empty the send went out (and ReplyOk was cleared with it); with the
  // engine idle nothing else is sent, so ReplyOk and ReplyFailed then belong to it.
  RunUntil(
      [&] {
        if (impl_->parts.engine.QueuedImmediates() != 0) return false;
        return impl_->parts.in_flight.ReplyOk() != 0 || impl_->parts.in_flight.ReplyFailed();
      },
      kImmediateGuardMs);
  return LastOutcome();
}

std::vector<std::string> InstrumentLink::TakeLuaLines() {
  return std::exchange(impl_->outputs.lua_lines, {});
}

std::vector<std::string> InstrumentLink::TakeSystemLines() {
  return std::exchange(impl_->outputs.system_lines, {});
}

void InstrumentLink::OnUpgradeLabel(std::function<void(const std::string&)> label,
                                    std::function<void(const std::string&)> time_label) {
  impl_->outputs.upgrade_label = std::move(label);
  impl_->outputs.upgrade_time_label = std::move(time_label);
}

void InstrumentLink::OnSystemLine(std::function<void(const std::string&)> line) {
  impl_->outputs.system_line = std::move(line);
}

void InstrumentLink::OnSearchReply(std::function<void(const DeviceRecord&)> found) {
  impl_->outputs.search_reply = std::move(found);
}

}  // namespace velmax::instrument
