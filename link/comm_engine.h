// SPDX-License-Identifier: GPL-3.0-or-later
// The command engine: one numbered step per call of CommTask on the engine thread, one
// request at a time, each waited for by ReplyOk or a time limit. The UI reaches it through
// EngineCommands (posted commands, immediate sends, the two direct CommStep writes).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "link/device_state.h"
#include "link/engine_commands.h"
#include "link/engine_io.h"
#include "link/link_control.h"
#include "link/request_builder.h"

namespace velmax {

// The one-slot queue from the UI to the engine. A second post before the engine has taken
// the first overwrites it.
struct PendingCommand {
  std::uint8_t Posted = 0;
  int Step = 0;
  std::uint16_t Register = 0;
  std::uint16_t Value = 0;
  std::uint16_t Count = 0;
  std::array<std::uint16_t, kRequestDataWords> Data{};
  bool Confirm = false;  // a 10H write that prints "写寄存器成功" when acknowledged
};

class CommEngine : public EngineCommands {
 public:
  static constexpr std::size_t kProgramCapacity = 1048576;  // Lua transfer buffer
  static constexpr std::size_t kImmediateQueueSize = 64;
  static constexpr std::uint32_t kImmediateLimitMs = 1000;  // as a posted write

  static constexpr int kWaitUntilWoken = -1;

  // `builder` opens the exchange `in_flight`, whose answer the waiting steps ask for. `state`
  // holds the wave buffers the read-out fills (the reply parser writes them); a finished
  // capture is swapped out of it into the handed-over record.
  CommEngine(RequestBuilder& builder, ExchangeInFlight& in_flight, EngineInputs& inputs,
             EngineOutputs& outputs, const Clock& clock, LinkControl& link, DeviceState& state);

  // One step, on the engine thread, after the bytes received in this cycle were parsed.
  // An error raised by a send (an unusable address or port text) leaves the step as it was
  // and propagates to the caller, which logs "执行UserCmd异常"; the step runs again later.
  void CommTask();
  // After CommTask: how long the engine thread may sleep unless woken or bytes arrive. 0 to
  // run again at once, kWaitUntilWoken when only a post, a control change, a drawn capture
  // or arriving bytes can move the engine, else the milliseconds to the step's limit.
  int WaitMs() const { return wait_ms_; }

  // EngineCommands, UI thread.
  void PostRead03H(std::uint16_t reg, std::uint16_t count) override;
  void PostWrite06H(std::uint16_t reg, std::uint16_t value) override;
  void PostWrite10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words) override;
  void PostWrite0FH(std::uint16_t first_coil, std::uint16_t count,
                    const std::uint8_t* bytes) override;
  // The program waits beside the slot and is copied into the transfer buffer when the engine
  // takes the command, so a running download never sees its bytes change. A program longer
  // than the transfer buffer is not posted.
  void PostLuaDownload(const std::uint8_t* program, std::uint32_t length) override;
  void PostDeviceSearch() override;
  bool CommandPosted() const override;

  // Queued for the engine (kImmediateQueueSize entries); when the queue is full the new send
  // is dropped, as a send that cannot go out now. Counts and lengths that the builders would
  // refuse are dropped here too.
  void Immediate06H(std::uint16_t reg, std::uint16_t value) override;
  void Immediate10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words) override;
  void ImmediateBroadcast10H(const MacAddress& mac, std::uint16_t reg, std::uint16_t count,
                             const std::uint16_t* words) override;
  void Immediate65H(const std::uint8_t* text, std::uint32_t length) override;

  // Call SetUpgradeImage before RequestCommStep(2000): the engine takes the image when it
  // applies the step.
  void RequestCommStep(int step) override;
  int CommStep() const override { return comm_step_.load(); }

  bool WaveReady() const override;
  const Capture& TakeCapture() override;
  std::uint64_t CapturesPublished() const override { return published_count_.load(); }
  void SetCaptureTap(CaptureTap tap) override;
  void LimitCaptures(int captures) override;
  void SetConfirmNextWrite() override;
  void PostConfirmedWrite10H(std::uint16_t reg, std::uint16_t count,
                             const std::uint16_t* words) override;
  void SetUpgradeImage(std::vector<std::uint8_t> image) override;
  // The beginnings of the lines by which an upgrade that did not finish says why, in the
  // language shown.
  static std::vector<std::string> UpgradeFailureLines();
  Exchange LastExchange() const override { return last_exchange_.load(); }
  UpgradeEnd LastUpgradeEnd() const override { return upgrade_end_.load(); }

  // For tests and the display: immediates waiting to go out.
  std::size_t QueuedImmediates() const override;
  bool ImmediateAwaitingAnswer() const override { return immediate_in_flight_.load(); }

 private:
  // CaptureLimit sends nothing: it carries LimitCaptures through the queue, so that it
  // holds from the read-out after the sends queued before it.
  enum class ImmediateKind { Write06H, Write10H, Broadcast10H, Lua65H, CaptureLimit };
  struct ImmediateRequest {
    ImmediateKind kind = ImmediateKind::Write06H;
    MacAddress mac{};
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
    std::uint16_t count = 0;
    std::uint32_t length = 0;  // Lua65H: text bytes; CaptureLimit: the limit
    std::array<std::uint16_t, kRequestDataWords> words{};
    std::array<std::uint8_t, kMaxBlockBytes> text{};
  };

  // A posted command as the engine took it; LastRequest may change under it (immediates).
  struct TakenCommand {
    std::uint16_t Register = 0;
    std::uint16_t Value = 0;
    std::uint16_t Count = 0;
    std::array<std::uint16_t, kRequestDataWords> Data{};
    bool Confirm = false;
  };

  void Post(int step, std::uint16_t reg, std::uint16_t value, std::uint16_t count,
            const std::uint16_t* data, std::size_t words, bool confirmed = false);
  bool Enqueue(const ImmediateRequest& request);
  void PublishCapture();
  // Whether the idle engine starts another read-out: auto refresh on and the captures of
  // the last LimitCaptures not used up.
  bool MayStartReadout() const;
  template <typename Fill>
  void QueueImmediate(bool broadcast, Fill fill);

  void ApplyRequestedStep();
  // Sends queued immediates between two exchanges and waits for their answers. True when
  // the engine's own step may run in this call.
  bool ServeImmediates();
  void SendImmediate(const ImmediateRequest& request);
  static bool IsWaitingStep(int step);

  void RunStep(int step);
  void StepIdle();
  void StepWave(int step);
  void StepLua(int step);
  void StepPosted(int step);
  void StepUpgrade(int step);
  void UpgradeStart();
  void UpgradeWaitDescription();
  void UpgradeWaitErase();
  void UpgradeSendBlock();
  void UpgradeWaitBlock();
  void UpgradeWaitEnd();
  void UpgradeWaitReset();
  void UpgradeWaitUnplug();
  void UpgradeWaitReplug();
  void UpgradeFinish(UpgradeEnd end);

  // Common pattern of the waiting steps.
  bool Replied() const { return in_flight_.ReplyOk() != 0; }
  bool Expired(std::uint32_t stamp, std::uint32_t limit_ms);
  bool TimedOut(std::uint32_t limit_ms);
  bool UpgradeTimedOut(std::uint32_t limit_ms);
  std::uint32_t CaptureBlocks() const;
  void Stamp();
  void UpgradeStamp();
  void Goto(int step) { comm_step_.store(step); }
  bool AbortIfPosted();
  void ClearPosted();
  void Show(const std::string& text);
  void Log(const std::string& text);

  RequestBuilder& builder_;
  ExchangeInFlight& in_flight_;
  EngineInputs& inputs_;
  EngineOutputs& outputs_;
  const Clock& clock_;
  LinkControl& link_;
  DeviceState& state_;

  std::atomic<int> comm_step_{0};
  std::atomic<bool> confirm_armed_{false};
  std::atomic<Exchange> last_exchange_{Exchange::kNone};
  std::atomic<UpgradeEnd> upgrade_end_{UpgradeEnd::kNone};
  int wait_ms_ = kWaitUntilWoken;

  // The hand-over of finished captures, three buffers: the engine fills DeviceState's, the
  // newest finished one waits in published_, the display draws its own shown_. Publishing
  // and taking swap buffers under capture_mutex_, so the engine never waits for the draw
  // and the display never sees a capture being filled.
  mutable std::mutex capture_mutex_;
  // Both start without buffers: a link that never captures (a status, a write) never fills
  // their megabytes. A publish may hand DeviceState an unsized pair: the next read-out sizes
  // it, and a pushed run grows it as far as it reaches.
  Capture published_{0};              // under capture_mutex_
  Capture shown_{0};                  // UI thread, between two TakeCapture calls
  std::uint64_t taken_sequence_ = 0;  // under capture_mutex_: the capture last taken
  bool notice_sent_ = false;          // under capture_mutex_: CapturePublished waits for a take
  bool notice_due_ = false;           // engine thread: CapturePublished once the engine waits
  std::atomic<std::uint64_t> published_count_{0};
  // Taken after capture_mutex_ when both are: SetCaptureTap waits only for a tap running.
  std::mutex tap_mutex_;
  CaptureTap tap_;                    // under tap_mutex_
  std::uint32_t filling_blocks_ = 0;  // blocks per channel of the read-out running
  int filling_rate_index_ = 0;
  // Captures the read-outs may still take since the last LimitCaptures (kNoCaptureLimit: no
  // limit); the read-out running counts against it only when it started after that call.
  int captures_left_ = kNoCaptureLimit;
  bool filling_counts_ = false;
  std::uint32_t status_stamp_ = 0;  // last status poll once the captures are used up

  mutable std::mutex pending_mutex_;  // PendingCommand and the staged program
  PendingCommand pending_;
  std::vector<std::uint8_t> staged_program_;
  std::uint32_t staged_length_ = 0;

  std::mutex step_request_mutex_;  // the direct CommStep writes and the upgrade image
  bool step_requested_ = false;
  int requested_step_ = 0;
  bool image_staged_ = false;
  std::vector<std::uint8_t> staged_image_;

  mutable std::mutex immediate_mutex_;
  std::vector<ImmediateRequest> immediates_;  // ring of kImmediateQueueSize, allocated once
  std::size_t immediate_head_ = 0;
  std::size_t immediate_count_ = 0;
  ImmediateRequest immediate_out_;  // engine thread: the one being sent
  std::atomic<bool> immediate_in_flight_{false};  // written by the engine thread only
  std::uint32_t immediate_stamp_ = 0;

  TakenCommand taken_;
  std::uint32_t stamp_ = 0;

  std::uint16_t WaveBlock = 0;

  std::vector<std::uint8_t> program_;  // kProgramCapacity bytes from the first download
  std::int32_t ProgramLength = 0;
  std::uint32_t ProgramOffset = 0;
  std::uint16_t ProgramBlock = 0;

  std::vector<std::uint8_t> image_;   // Z = image_.size()
  std::uint32_t upgrade_block_ = 0;   // K
  std::uint32_t upgrade_sector_ = 0;  // N
  int upgrade_retries_ = 0;           // R
  std::uint32_t upgrade_stamp_ = 0;
  bool no_image_shown_ = false;
};

}  // namespace velmax
