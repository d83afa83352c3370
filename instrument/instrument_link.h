// SPDX-License-Identifier: GPL-3.0-or-later
// The device link of the command line and the Python module: the window's link pieces (DeviceLink,
// RequestBuilder, ReplyParser, CommEngine) assembled as LinkSession assembles them, but stepped on
// the caller's one thread instead of an engine thread. Every frame is built and paced by the same
// engine as in the window; the command line only waits for the outcome, which a single thread sees
// without races: a posted command is over when the engine is idle again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/device_state.h"
#include "link/engine_commands.h"
#include "link/engine_io.h"
#include "link/reply_view.h"
#include "link/request_builder.h"

namespace velmax::instrument {

// Where the instrument is: exactly one of the two.
struct LinkTarget {
  bool serial = false;
  std::string serial_path;     // --serial PATH
  std::string address;         // --udp ADDR[:PORT]
  std::string port = "30010";  // as text, as EditScanPort holds it
  std::string broadcast = "255.255.255.255";
};

// The link could not be opened; what() says why.
class LinkOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The caller's interruption check answered yes while a call waited (Ctrl-C in Python): the
// call ends at once, the engine's exchange in flight finishes at the next call.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

// How one exchange ended.
struct Outcome {
  enum class Kind { kAnswered, kNoAnswer, kRefused };
  Kind kind = Kind::kNoAnswer;
  std::uint8_t exception_code = 0;  // kRefused
  bool Answered() const { return kind == Kind::kAnswered; }
};

class InstrumentLink {
 public:
  // Opens the link: the serial port, or the UDP socket. Raises LinkOpenError.
  explicit InstrumentLink(const LinkTarget& target);
  ~InstrumentLink();
  InstrumentLink(const InstrumentLink&) = delete;
  InstrumentLink& operator=(const InstrumentLink&) = delete;

  EngineCommands& Commands();
  // The mirror of the instrument; the engine runs on this thread, so it is read freely.
  const DeviceState& State() const;

  // The engine inputs the acquisition reads.
  void SetAutoReadWave(bool on);
  void SetSampleCount(std::uint32_t samples);
  void SetSampleRateIndex(int index);
  void SetUpgradeFileName(const std::string& name);

  // Asked at least every kInterruptionCheckMs while a call waits; when it answers true the
  // wait raises Interrupted. Empty: never interrupted (the command line ends on a signal).
  static constexpr int kInterruptionCheckMs = 50;
  void SetInterruption(std::function<bool()> interrupted);
  std::function<bool()> TakeInterruption();

  // Runs engine cycles until `done` holds or `timeout_ms` pass; returns whether it held.
  // Raises Interrupted when the interruption check says so.
  bool RunUntil(const std::function<bool()>& done, int timeout_ms);
  // Runs cycles until the engine is idle with nothing posted or queued, at most `timeout_ms`.
  bool RunUntilIdle(int timeout_ms);

  // A posted command (post() calls one of the Post* of Commands()), run to its end. The
  // engine's own limits end it; `guard_ms` only bounds an engine that never comes back.
  static constexpr int kPostedGuardMs = 5000;
  Outcome Posted(const std::function<void()>& post, int guard_ms = kPostedGuardMs);
  // A firmware upgrade of `image` (step 2000), run until the engine is idle again; returns
  // how it ended as the engine recorded it, kNone when it did not end within `guard_ms`.
  EngineCommands::UpgradeEnd Upgrade(std::vector<std::uint8_t> image, int guard_ms);
  // An immediate send (send() calls one of the Immediate* of Commands()), run until the
  // engine has its answer or its limit has passed. Sent while the engine is idle.
  Outcome Immediate(const std::function<void()>& send);

  // Lines the engine and the decoder wrote for the window's logs, in order.
  std::vector<std::string> TakeLuaLines();
  std::vector<std::string> TakeSystemLines();
  // Called for each LabelUpgrade text and each LabelUPDTime text as the engine sets them.
  void OnUpgradeLabel(std::function<void(const std::string&)> label,
                      std::function<void(const std::string&)> time_label);
  // While set, the lines for Memo1 go here as they come instead of to TakeSystemLines.
  void OnSystemLine(std::function<void(const std::string&)> line);
  // Called on each search reply with the record just stored.
  void OnSearchReply(std::function<void(const DeviceRecord&)> found);

  // The outcome of the last request the engine built, once the engine is idle.
  Outcome LastOutcome() const;
  // The first exception answer the engine took since the last TakeRefusal, as it told it
  // (the engine goes on after one, within the same cycle, and a later exchange leaves no
  // trace of it): a refusal, with its code.
  bool Refused() const;
  std::optional<Outcome> TakeRefusal();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmax::instrument
