// SPDX-License-Identifier: GPL-3.0-or-later
// The small interfaces through which the device link meets the rest of the program. The link
// knows nothing of widgets: the UI keeps EngineInputs current and implements EngineOutputs and
// ReplyView by queueing each effect to the UI thread.
#pragma once

#include <cstdint>
#include <string>

namespace velmax {

// The 32-bit millisecond tick count (wraps after about 49.7 days). Tests use a fake one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t NowMs() const = 0;
};

// The system's millisecond tick count (CLOCK_MONOTONIC, 32 bits, wrapping).
class SystemClock : public Clock {
 public:
  std::uint32_t NowMs() const override;
};

// Snapshots of the controls the engine reads. The UI writes them whenever a control changes;
// the engine thread only reads, and never touches a widget.
class EngineInputs {
 public:
  virtual ~EngineInputs() = default;
  virtual int CommPortIndex() const = 0;              // ComboBoxCommPort item index; 2 selects USB
  virtual bool AutoReadWave() const = 0;              // CheckBoxAutoReadWave
  virtual bool AutoUpgrade() const = 0;               // CheckBoxAutoUpgrade
  virtual std::uint32_t SampleCount() const = 0;      // samples S of the ComboBoxSampleSize item
  virtual int SampleRateIndex() const = 0;            // sample-rate item, recorded with a capture
  virtual std::string InstrumentAddress() const = 0;  // EditQzIPAddr text
  virtual std::string InstrumentPort() const = 0;     // EditScanPort text
  virtual std::string UpgradeFileName() const = 0;    // file chosen in OpenDialog1
};

// What the engine shows. Called on the engine thread; implementations run the effect on the
// UI thread (queued, the engine does not wait).
class EngineOutputs {
 public:
  virtual ~EngineOutputs() = default;
  virtual void AddSystemLine(const std::string& utf8) = 0;    // Memo1 of the system-settings tab
  virtual void AddLuaLine(const std::string& utf8) = 0;       // MemoLuaOut
  virtual void SetUpgradeLabel(const std::string& utf8) = 0;  // LabelUpgrade
  virtual void SetUpgradeTimeLabel(const std::string& utf8) = 0;  // LabelUPDTime
  virtual void SetUpgradeTimer(bool on) = 0;                      // TimerUpgrade Enabled
  virtual void ResetUpgradeTimerCount() = 0;                      // TimerUpgrade Tag = 0
  virtual int UpgradeTimerCount() const = 0;                      // TimerUpgrade Tag, seconds
  // What is wrong with the link's address or port box, for the status bar; empty when both
  // are usable again.
  virtual void ShowLinkProblem(const std::string& /*utf8*/) {}
  // The 10H write armed by SetConfirmNextWrite was acknowledged (after its "写寄存器成功"
  // line), for the windows that show that result beside the button pressed.
  virtual void WriteConfirmed() {}
  // The cause of an error whose user line is fixed ("执行UserCmd异常", "读取数据异常").
  virtual void AddDiagnosticLine(const std::string& /*text*/) {}
  // A capture was published and no notice of an earlier one waits to be taken: the display
  // takes the newest (EngineCommands::TakeCapture), which re-arms the notice. So at most one
  // notice is ever on its way, however fast captures come.
  virtual void CapturePublished() {}
  // How the last awaited exchange ended changed (EngineCommands::LastExchange).
  virtual void LastExchangeChanged() {}
  // The instrument answered an awaited request with this exception code. Told for each such
  // answer as the engine takes it, since the engine may have moved on by the time a caller
  // looks.
  virtual void ExchangeRefused(std::uint8_t /*code*/) {}
};

}  // namespace velmax
