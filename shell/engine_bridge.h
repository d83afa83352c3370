// SPDX-License-Identifier: GPL-3.0-or-later
// The communication form TFormTcp: never shown. It is made before any window: it owns what the
// engine reads of the controls (ControlSnapshot), the link session (serial device, UDP client,
// command engine, reply parser, engine thread) and the bridge of the engine's effects to the UI
// thread. Windows take its EngineCommands at construction and post into the real engine from
// their first line on; Start() runs the engine thread once the windows are built. What the
// engine shows arrives as the signals below, which the windows connect to their controls.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "link/device_state.h"
#include "link/link_session.h"
#include "platform/effect_queue.h"
#include "shell/control_snapshot.h"

namespace velmax {

struct FormTcpOptions {
  LinkSettings link;
};

class TFormTcp : public QObject {
  Q_OBJECT
 public:
  // What the engine shows waits for the UI thread with this bound (see EffectQueue).
  static constexpr std::size_t kMaxWaitingEffects = 4096;
  static constexpr std::size_t kEffectsPerPass = 128;

  explicit TFormTcp(FormTcpOptions options = {});
  ~TFormTcp() override;  // stops the engine thread

  LinkSession& Session() { return *session_; }
  // The window's DeviceStatus: what the decoder showed last, kept on the UI thread.
  DeviceStatus& ShownState();
  EngineCommands& Commands() { return session_->Commands(); }
  SerialDevice& Serial() { return session_->Serial(); }
  // What the engine reads of the controls; the windows keep it current.
  ControlSnapshot& Inputs() { return inputs_; }

  // Starts the engine thread (Thread1); what was posted before waits in PendingCommand.
  void Start();
  // Ends the engine thread; safe to call twice.
  void Stop();

  // TimerUpgrade: its tick counter (Tag), the whole seconds it has been enabled since the
  // last reset, as a 1000 ms timer started at each enabling would count them. Enabled from
  // the start; switched on the UI thread, read and reset by the engine thread.
  void SetUpgradeTimerEnabled(bool on);
  bool UpgradeTimerEnabled() const;
  int UpgradeTimerCount() const;
  void ResetUpgradeTimerCount();

  // The engine's effects waiting for the UI thread, and those a flood made it drop.
  std::size_t WaitingEffects() const;
  std::uint64_t DroppedEffects() const;
  // Memo1 once a flood is over: "收到的应答过多，已丢弃<n>条待显示的消息".
  static QString EffectsDroppedLine(std::uint64_t dropped);

 signals:
  // Emitted on the UI thread, from the engine's effect queue, in the order the engine made them.
  void SystemLine(const QString& line);    // a new last line of Memo1 (system-settings tab)
  void LuaLine(const QString& line);       // a new last line of MemoLuaOut
  void UpgradeStage(const QString& text);  // LabelUpgrade
  void UpgradeTime(const QString& text);   // LabelUPDTime
  void UpgradeTimerSwitched(bool on);      // TimerUpgrade enabled
  void WriteConfirmed();                   // the armed 10H write ("同步时钟") was acknowledged
  // What is wrong with EditQzIPAddr or EditScanPort, for the status bar; empty once mended.
  void LinkProblem(const QString& text);
  // A capture waits to be taken (EngineCommands::TakeCapture); at most one notice is on its
  // way, and its receivers take the newest.
  void CaptureReady();
  // EngineCommands::LastExchange changed.
  void LastExchangeChanged();
  // The same change with what it changed to (EngineCommands::Exchange as int), so that a
  // listener sees each end even when the next one comes before its slot runs.
  void ExchangeEnded(int exchange);
  // Emitted on the UI thread with ShownState, just updated from what the engine decoded.
  // Once per status reply, in order (the readout logger's file gets each one), with the
  // moment it came in milliseconds since the epoch: the batch is shown up to a frame later.
  void StatusReceived(const DeviceStatus& state, qint64 ms_since_epoch);
  // After the status replies that came together: the newest, for the panels.
  void StatusUpdated(const DeviceStatus& state);
  void RawReadingsReceived(const DeviceStatus& state);
  void SearchReplyReceived(const DeviceStatus& state);
  void CalibLine(const QString& line);  // a new last line of the calibration window's log
  void CalibParamsReceived();           // ShownState's CalibParams are new

 private:
  class Outputs;
  class View;

  ControlSnapshot inputs_;
  using Steady = std::chrono::steady_clock;
  mutable std::mutex upgrade_timer_mutex_;
  bool upgrade_timer_on_ = true;
  Steady::time_point upgrade_timer_since_ = Steady::now();  // enabled or reset then
  int upgrade_seconds_ = 0;  // whole seconds counted before upgrade_timer_since_
  std::unique_ptr<EffectQueue> effects_;
  std::unique_ptr<Outputs> outputs_;
  std::unique_ptr<View> view_;
  SystemClock clock_;
  std::unique_ptr<LinkSession> session_;
};

}  // namespace velmax
