// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/engine_bridge.h"

#include <string>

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
  void WriteConfirmed() override { emit form_.WriteConfirmed(); }
  void AddDiagnosticLine(const std::string& text) override {
    qWarning("velmax link: %s", text.c_str());
  }

 private:
  void Emit(void (TFormTcp::*signal)(const QString&), QString text, bool droppable) {
    form_.effects_->Push([form = &form_, signal, text] { emit(form->*signal)(text); }, droppable);
  }

  TFormTcp& form_;
};

// What the reply decoder shows. The decoder runs on the engine thread: the values shown are
// copied into a queued effect, which writes them into the window's DeviceStatus and emits the
// signal there, so the receivers run on the UI thread and never see the engine's DeviceState.
// Every one of them may be dropped by a flood: the next reply brings the values again.
class TFormTcp::View : public ReplyView {
 public:
  explicit View(TFormTcp& form) : form_(form) {}

  void ShowStatus(const DeviceStatus& state) override {
    Queue([dio = state.DioWords, readings = state.Readings](TFormTcp& f, DeviceStatus& shown) {
      shown.DioWords = dio;
      shown.Readings = readings;
      emit f.StatusReceived(shown);
    });
  }
  void ShowRawReadings(const DeviceStatus& state) override {
    Queue([raw = state.RawReadings](TFormTcp& f, DeviceStatus& shown) {
      shown.RawReadings = raw;
      emit f.RawReadingsReceived(shown);
    });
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
  // The effect runs while the form lives (the queue's context), after the engine moved on.
  template <typename Effect>
  void Queue(Effect effect) {
    form_.effects_->Push([form = &form_, shown = shown_, effect] { effect(*form, *shown); }, true);
  }

  TFormTcp& form_;
  // Written on the UI thread only.
  std::shared_ptr<DeviceStatus> shown_ = std::make_shared<DeviceStatus>();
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
