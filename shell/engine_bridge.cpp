// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/engine_bridge.h"

#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include "calibration/calibration_window.h"
#include "lua/lua_module.h"
#include "shell/dio_panel.h"
#include "shell/main_window.h"
#include "shell/queued_ui_thread.h"
#include "shell/readout_panel.h"
#include "shell/system_tab.h"

namespace velmax {

// What the engine shows: each effect is queued to the UI thread; the engine does not wait.
class TFormTcp::Outputs : public EngineOutputs {
 public:
  explicit Outputs(TForm1& form) : form_(&form) {}

  void AddSystemLine(const std::string& utf8) override {
    Queue([text = QString::fromStdString(utf8)](TForm1& f) { f.System().AddLine(text); });
  }
  void AddLuaLine(const std::string& utf8) override {
    Queue([text = QString::fromStdString(utf8)](TForm1& f) { f.Lua().AddLine(text); });
  }
  void SetUpgradeLabel(const std::string& utf8) override { SetLabel("LabelUpgrade", utf8); }
  void SetUpgradeTimeLabel(const std::string& utf8) override { SetLabel("LabelUPDTime", utf8); }
  void SetUpgradeTimer(bool on) override {
    Queue([on](TForm1& f) {
      if (on) {
        f.UpgradeTimer()->start();
      } else {
        f.UpgradeTimer()->stop();
      }
    });
  }
  void ShowLinkProblem(const std::string& utf8) override {
    Queue([text = QString::fromStdString(utf8)](TForm1& f) {
      if (text.isEmpty()) {
        f.statusBar()->clearMessage();
      } else {
        f.statusBar()->showMessage(text);
      }
    });
  }
  void AddDiagnosticLine(const std::string& text) override {
    qWarning("velmax link: %s", text.c_str());
  }
  // The counter is an atomic: read and reset from the engine thread directly.
  void ResetUpgradeTimerCount() override { counter_form_->ResetUpgradeTimerCount(); }
  int UpgradeTimerCount() const override { return counter_form_->UpgradeTimerCount(); }

 private:
  template <typename Effect>
  void Queue(Effect effect) {
    QPointer<TForm1> form = form_;
    if (!form) return;
    QMetaObject::invokeMethod(
        form_.data(),
        [form, effect] {
          if (form) effect(*form);
        },
        Qt::QueuedConnection);
  }
  void SetLabel(const char* name, const std::string& utf8) {
    Queue([name, text = QString::fromStdString(utf8)](TForm1& f) {
      if (auto* label = f.findChild<QLabel*>(name)) label->setText(text);
    });
  }

  QPointer<TForm1> form_;
  TForm1* counter_form_ = form_.data();
};

// What the reply decoder shows. The decoder runs on the engine thread: the values shown are
// copied into the queued effect and land in a UI-side copy of the readings, which the panels
// draw from; nothing of the engine's state is touched on the UI thread.
class TFormTcp::View : public ReplyView {
 public:
  View(TForm1& form, TFormCalib& calib) : form_(&form), calib_(&calib) {}

  void ShowStatus(const DeviceState& state) override {
    Queue([shown = shown_, dio = state.DioWords, readings = state.Readings](TForm1& f) {
      shown->DioWords = dio;
      shown->Readings = readings;
      f.Dio().ShowStatus(*shown);
      f.Readout().ShowReadings(*shown);
    });
  }
  void ShowRawReadings(const DeviceState& state) override {
    Queue([shown = shown_, raw = state.RawReadings](TForm1& f) {
      shown->RawReadings = raw;
      f.Readout().ShowRawReadings(*shown);
    });
  }
  void ShowSearchReply(const DeviceState&) override {}  // the search list comes with its group
  void AddCalibLine(const std::string& utf8) override {
    Queue([calib = calib_, text = QString::fromStdString(utf8)](TForm1&) {
      if (calib) calib->AddLine(text);
    });
  }
  void AddSystemLine(const std::string& utf8) override {
    Queue([text = QString::fromStdString(utf8)](TForm1& f) { f.System().AddLine(text); });
  }
  void AddDiagnosticLine(const std::string& text) override {
    qWarning("velmax reply: %s", text.c_str());
  }

 private:
  // The effect may run after this view is gone: it holds only what it needs.
  template <typename Effect>
  void Queue(Effect effect) {
    QPointer<TForm1> form = form_;
    if (!form) return;
    QMetaObject::invokeMethod(
        form.data(),
        [form, effect] {
          if (form) effect(*form);
        },
        Qt::QueuedConnection);
  }

  QPointer<TForm1> form_;
  QPointer<TFormCalib> calib_;
  std::shared_ptr<DeviceState> shown_ = std::make_shared<DeviceState>();  // UI thread
};

TFormTcp::TFormTcp(TForm1& form1, TFormCalib& calib, FormTcpOptions options) : form1_(form1) {
  setObjectName("FormTcp");
  ui_thread_ = std::make_unique<QueuedUiThread>(this);
  outputs_ = std::make_unique<Outputs>(form1);
  view_ = std::make_unique<View>(form1, calib);
  session_ = std::make_unique<LinkSession>(form1.Inputs(), *outputs_, *ui_thread_, *view_, clock_,
                                           options.link);
  // What the main window's start-up posted goes to the engine before its thread starts.
  form1.AttachLink(session_->Commands(), session_->Serial());
  form1.Inputs().SetOnChange([this] { session_->Wake(); });
  session_->Start();
}

TFormTcp::~TFormTcp() { Stop(); }

void TFormTcp::Stop() {
  if (!session_) return;
  form1_.Inputs().SetOnChange(nullptr);
  ui_thread_->Cancel();
  session_->Stop();
}

}  // namespace velmax
