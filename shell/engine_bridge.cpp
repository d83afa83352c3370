// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/engine_bridge.h"

#include <QPointer>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/translation.h"

namespace velmax {

// What the engine shows, from the engine thread: each effect waits in the form's effect queue
// and is emitted as a signal on the UI thread; the engine does not wait. Log lines may be
// dropped by a flood, the upgrade's labels and timer never.
class TFormTcp::Outputs : public EngineOutputs {
 public:
  explicit Outputs(TFormTcp& form) : form_(form) {}

  void AddSystemLine(const std::string& utf8) override {
    Emit(&TFormTcp::SystemLine, QString::fromStdString(utf8), true);
  }
  void AddLuaLine(const std::string& utf8) override {
    Emit(&TFormTcp::LuaLine, QString::fromStdString(utf8), true);
  }
  void SetUpgradeLabel(const std::string& utf8) override {
    Emit(&TFormTcp::UpgradeStage, QString::fromStdString(utf8), false);
  }
  void SetUpgradeTimeLabel(const std::string& utf8) override {
    Emit(&TFormTcp::UpgradeTime, QString::fromStdString(utf8), false);
  }
  void SetUpgradeTimer(bool on) override {
    form_.effects_->Push([form = &form_, on] { emit form->UpgradeTimerSwitched(on); }, false);
  }
  void ResetUpgradeTimerCount() override { form_.ResetUpgradeTimerCount(); }
  int UpgradeTimerCount() const override { return form_.UpgradeTimerCount(); }
  void ShowLinkProblem(const std::string& utf8) override {
    Emit(&TFormTcp::LinkProblem, QString::fromStdString(utf8), false);
  }
  // Notices wait in the effect queue like the lines, so the UI thread hears of everything in
  // the engine's order: "写寄存器成功" in the Lua tab before the clock's label says so, a
  // capture published before the exchange after it went unanswered.
  void WriteConfirmed() override {
    form_.effects_->Push([form = &form_] { emit form->WriteConfirmed(); }, false);
  }
  void AddDiagnosticLine(const std::string& text) override {
    qWarning("velmax link: %s", text.c_str());
  }
  // One notice waits at a time and is never dropped: its receivers take the newest capture,
  // so a second one waiting beside it would say nothing new.
  void CapturePublished() override {
    if (capture_queued_.exchange(true)) return;
    form_.effects_->Push(
        [this] {
          capture_queued_.store(false);
          emit form_.CaptureReady();
        },
        false);
  }
  void LastExchangeChanged() override {
    // Read here, on the engine thread that just set it: by the time the effect runs, a later
    // exchange may have ended otherwise.
    const int exchange = static_cast<int>(form_.Commands().LastExchange());
    form_.effects_->Push(
        [form = &form_, exchange] {
          emit form->LastExchangeChanged();
          emit form->ExchangeEnded(exchange);
        },
        false);
  }

 private:
  void Emit(void (TFormTcp::*signal)(const QString&), QString text, bool droppable) {
    form_.effects_->Push([form = &form_, signal, text] { emit(form->*signal)(text); }, droppable);
  }

  TFormTcp& form_;
  std::atomic<bool> capture_queued_{false};  // a CaptureReady waits in the effect queue
};

// What the reply decoder shows. The decoder runs on the engine thread: the values shown are
// copied into a queued effect, which writes them into the window's DeviceStatus and emits the
// signal there, so the receivers run on the UI thread and never see the engine's DeviceState.
// Status and raw readings come with every capture, thousands a second against a fast
// instrument: they wait in a bounded batch, and one effect at a time is on its way for them.
class TFormTcp::View : public ReplyView {
 public:
  // Status replies kept for one effect; when the UI falls this far behind the oldest go.
  static constexpr std::size_t kMaxWaitingStatus = 1024;

  explicit View(TFormTcp& form) : form_(&form) { waiting_->statuses.reserve(kMaxWaitingStatus); }

  void ShowStatus(const DeviceStatus& state) override {
    bool queue = false;
    {
      std::lock_guard<std::mutex> lock(waiting_->mutex);
      auto& statuses = waiting_->statuses;
      if (statuses.size() == kMaxWaitingStatus) statuses.erase(statuses.begin());
      statuses.push_back({state.DioWords, state.Readings, NowMsSinceEpoch()});
      queue = !waiting_->status_queued;
      waiting_->status_queued = true;
    }
    if (!queue) return;
    Queue(
        [waiting = waiting_](TFormTcp& f, DeviceStatus& shown) {
          {
            std::lock_guard<std::mutex> lock(waiting->mutex);
            waiting->taken.swap(waiting->statuses);
            waiting->status_queued = false;
          }
          // Every reply to the logger, in order; the panels once, with the newest.
          for (const Waiting::Status& status : waiting->taken) {
            shown.DioWords = status.dio;
            shown.Readings = status.readings;
            emit f.StatusReceived(shown, status.ms);
          }
          waiting->taken.clear();
          emit f.StatusUpdated(shown);
        },
        false);
  }
  void ShowRawReadings(const DeviceStatus& state) override {
    bool queue = false;
    {
      std::lock_guard<std::mutex> lock(waiting_->mutex);
      waiting_->raw = state.RawReadings;
      queue = !waiting_->raw_queued;
      waiting_->raw_queued = true;
    }
    if (!queue) return;
    Queue(
        [waiting = waiting_](TFormTcp& f, DeviceStatus& shown) {
          {
            std::lock_guard<std::mutex> lock(waiting->mutex);
            shown.RawReadings = waiting->raw;
            waiting->raw_queued = false;
          }
          emit f.RawReadingsReceived(shown);
        },
        false);
  }
  void ShowSearchReply(const DeviceStatus& state) override {
    Queue([table = state.DeviceTable, count = state.DeviceCount](TFormTcp& f, DeviceStatus& shown) {
      shown.DeviceTable = table;
      shown.DeviceCount = count;
      emit f.SearchReplyReceived(shown);
    });
  }
  void AddCalibLine(const std::string& utf8) override {
    Queue([line = QString::fromStdString(utf8)](TFormTcp& f, DeviceStatus&) {
      emit f.CalibLine(line);
    });
  }
  void CalibParamsDecoded(const CalibParams& params) override {
    Queue([params](TFormTcp& f, DeviceStatus& shown) {
      shown.Calib = params;
      emit f.CalibParamsReceived();
    });
  }
  void AddSystemLine(const std::string& utf8) override {
    Queue([line = QString::fromStdString(utf8)](TFormTcp& f, DeviceStatus&) {
      emit f.SystemLine(line);
    });
  }
  void AddDiagnosticLine(const std::string& text) override {
    qWarning("velmax reply: %s", text.c_str());
  }

  DeviceStatus& Shown() { return *shown_; }

 private:
  // The wall clock, read on the engine thread as the reply comes: the batch may reach the UI
  // thread a frame later, and reading it needs no allocation.
  static std::int64_t NowMsSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  // The effect runs while the form lives (the queue's context), after the engine moved on.
  // The batched status and raw readings are never dropped: their own batch bounds them, and
  // a dropped one would leave its batch marked as on its way for good.
  template <typename Effect>
  void Queue(Effect effect, bool droppable = true) {
    form_->effects_->Push([form = form_.data(), shown = shown_, effect] { effect(*form, *shown); },
                          droppable);
  }

  // What waits for the UI thread; shared with the effects on their way.
  struct Waiting {
    struct Status {
      std::array<std::uint16_t, 4> dio;
      std::array<float, 10> readings;
      std::int64_t ms;  // when it came, since the epoch
    };
    std::mutex mutex;
    std::vector<Status> statuses;  // under mutex
    std::vector<Status> taken;     // UI thread: the batch being shown
    bool status_queued = false;
    std::array<float, 9> raw{};
    bool raw_queued = false;
  };

  QPointer<TFormTcp> form_;
  // Written on the UI thread only.
  std::shared_ptr<DeviceStatus> shown_ = std::make_shared<DeviceStatus>();
  std::shared_ptr<Waiting> waiting_ = std::make_shared<Waiting>();
};

TFormTcp::TFormTcp(FormTcpOptions options) {
  setObjectName("FormTcp");
  effects_ = std::make_unique<EffectQueue>(this, kMaxWaitingEffects, kEffectsPerPass);
  effects_->SetDropReport(
      [this](std::uint64_t dropped) { emit SystemLine(EffectsDroppedLine(dropped)); });
  outputs_ = std::make_unique<Outputs>(*this);
  view_ = std::make_unique<View>(*this);
  session_ = std::make_unique<LinkSession>(inputs_, *outputs_, *view_, clock_, options.link);
  inputs_.SetOnChange([this] { session_->Wake(); });
}

TFormTcp::~TFormTcp() { Stop(); }

void TFormTcp::SetUpgradeTimerEnabled(bool on) {
  std::lock_guard<std::mutex> lock(upgrade_timer_mutex_);
  if (on == upgrade_timer_on_) return;
  const Steady::time_point now = Steady::now();
  if (upgrade_timer_on_) {
    // The part of a second begun is lost, as a stopped timer's would be.
    upgrade_seconds_ += static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(now - upgrade_timer_since_).count());
  }
  upgrade_timer_on_ = on;
  upgrade_timer_since_ = now;
}

bool TFormTcp::UpgradeTimerEnabled() const {
  std::lock_guard<std::mutex> lock(upgrade_timer_mutex_);
  return upgrade_timer_on_;
}

int TFormTcp::UpgradeTimerCount() const {
  std::lock_guard<std::mutex> lock(upgrade_timer_mutex_);
  if (!upgrade_timer_on_) return upgrade_seconds_;
  return upgrade_seconds_ + static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 Steady::now() - upgrade_timer_since_)
                                                 .count());
}

void TFormTcp::ResetUpgradeTimerCount() {
  std::lock_guard<std::mutex> lock(upgrade_timer_mutex_);
  upgrade_seconds_ = 0;
  // A running timer keeps its phase: its next tick still comes a whole second after the last.
  if (upgrade_timer_on_) {
    const auto since = Steady::now() - upgrade_timer_since_;
    upgrade_timer_since_ += std::chrono::duration_cast<std::chrono::seconds>(since);
  }
}

DeviceStatus& TFormTcp::ShownState() { return view_->Shown(); }

QString TFormTcp::EffectsDroppedLine(std::uint64_t dropped) {
  return T("收到的应答过多，已丢弃%1条待显示的消息").arg(dropped);
}

std::size_t TFormTcp::WaitingEffects() const { return effects_->Waiting(); }

std::uint64_t TFormTcp::DroppedEffects() const { return effects_->Dropped(); }

void TFormTcp::Start() { session_->Start(); }

void TFormTcp::Stop() {
  inputs_.SetOnChange(nullptr);
  session_->Stop();
}

}  // namespace velmax
