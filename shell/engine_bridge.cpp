// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/engine_bridge.h"

#include "shell/queued_ui_thread.h"

namespace velmax {

// What the engine shows, from the engine thread: each effect is a signal, queued by Qt to the
// receivers on the UI thread; the engine does not wait.
class TFormTcp::Outputs : public EngineOutputs {
 public:
  explicit Outputs(TFormTcp& form) : form_(form) {}

  void AddSystemLine(const std::string& utf8) override {
    emit form_.SystemLine(QString::fromStdString(utf8));
  }
  void AddLuaLine(const std::string& utf8) override {
    emit form_.LuaLine(QString::fromStdString(utf8));
  }
  void SetUpgradeLabel(const std::string& utf8) override {
    emit form_.UpgradeStage(QString::fromStdString(utf8));
  }
  void SetUpgradeTimeLabel(const std::string& utf8) override {
    emit form_.UpgradeTime(QString::fromStdString(utf8));
  }
  void SetUpgradeTimer(bool on) override { emit form_.UpgradeTimerSwitched(on); }
  void ResetUpgradeTimerCount() override { form_.ResetUpgradeTimerCount(); }
  int UpgradeTimerCount() const override { return form_.UpgradeTimerCount(); }

 private:
  TFormTcp& form_;
};

// What the reply decoder shows; it runs on the UI thread, so the receivers run directly.
class TFormTcp::View : public ReplyView {
 public:
  explicit View(TFormTcp& form) : form_(form) {}

  void ShowStatus(const DeviceState& state) override { emit form_.StatusReceived(state); }
  void ShowRawReadings(const DeviceState& state) override { emit form_.RawReadingsReceived(state); }
  void ShowSearchReply(const DeviceState& state) override { emit form_.SearchReplyReceived(state); }
  void AddCalibLine(const std::string& utf8) override {
    emit form_.CalibLine(QString::fromStdString(utf8));
  }
  void CalibParamsDecoded(const CalibParams&) override { emit form_.CalibParamsReceived(); }
  void AddSystemLine(const std::string& utf8) override {
    emit form_.SystemLine(QString::fromStdString(utf8));
  }

 private:
  TFormTcp& form_;
};

TFormTcp::TFormTcp(FormTcpOptions options) {
  setObjectName("FormTcp");
  ui_thread_ = std::make_unique<QueuedUiThread>(this);
  outputs_ = std::make_unique<Outputs>(*this);
  view_ = std::make_unique<View>(*this);
  session_ =
      std::make_unique<LinkSession>(inputs_, *outputs_, *ui_thread_, *view_, clock_, options.link);
  inputs_.SetOnChange([this] { session_->Wake(); });
}

TFormTcp::~TFormTcp() { Stop(); }

void TFormTcp::Start() { session_->Start(); }

void TFormTcp::Stop() {
  inputs_.SetOnChange(nullptr);
  ui_thread_->Cancel();
  session_->Stop();
}

}  // namespace velmax
