// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/engine_bridge.h"

#include <QPointer>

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
  void ShowLinkProblem(const std::string& utf8) override {
    emit form_.LinkProblem(QString::fromStdString(utf8));
  }
  void WriteConfirmed() override { emit form_.WriteConfirmed(); }
  void AddDiagnosticLine(const std::string& text) override {
    qWarning("velmax link: %s", text.c_str());
  }

 private:
  TFormTcp& form_;
};

// What the reply decoder shows. The decoder runs on the engine thread: the values shown are
// copied into a queued effect, which writes them into the window's DeviceStatus and emits the
// signal there, so the receivers run on the UI thread and never see the engine's DeviceState.
class TFormTcp::View : public ReplyView {
 public:
  explicit View(TFormTcp& form) : form_(&form) {}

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
    emit form_->CalibLine(QString::fromStdString(utf8));
  }
  void CalibParamsDecoded(const CalibParams& params) override {
    Queue([params](TFormTcp& f, DeviceStatus& shown) {
      shown.Calib = params;
      emit f.CalibParamsReceived();
    });
  }
  void AddSystemLine(const std::string& utf8) override {
    emit form_->SystemLine(QString::fromStdString(utf8));
  }
  void AddDiagnosticLine(const std::string& text) override {
    qWarning("velmax reply: %s", text.c_str());
  }

  DeviceStatus& Shown() { return *shown_; }

 private:
  // The effect may run after this view is gone: it holds only what it needs.
  template <typename Effect>
  void Queue(Effect effect) {
    QPointer<TFormTcp> form = form_;
    if (!form) return;
    QMetaObject::invokeMethod(
        form.data(),
        [form, shown = shown_, effect] {
          if (form) effect(*form, *shown);
        },
        Qt::QueuedConnection);
  }

  QPointer<TFormTcp> form_;
  // Written on the UI thread only.
  std::shared_ptr<DeviceStatus> shown_ = std::make_shared<DeviceStatus>();
};

TFormTcp::TFormTcp(FormTcpOptions options) {
  setObjectName("FormTcp");
  outputs_ = std::make_unique<Outputs>(*this);
  view_ = std::make_unique<View>(*this);
  session_ = std::make_unique<LinkSession>(inputs_, *outputs_, *view_, clock_, options.link);
  inputs_.SetOnChange([this] { session_->Wake(); });
}

TFormTcp::~TFormTcp() { Stop(); }

DeviceStatus& TFormTcp::ShownState() { return view_->Shown(); }

void TFormTcp::Start() { session_->Start(); }

void TFormTcp::Stop() {
  inputs_.SetOnChange(nullptr);
  session_->Stop();
}

}  // namespace velmax
