// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/program.h"

#include <QShortcut>

#include "calibration/calibration_window.h"
#include "platform/accessible_names.h"
#include "platform/tab_order.h"

namespace velmax {

Program::Program(Dialogs& dialogs, ProgramOptions options) {
  form_tcp_ = std::make_unique<TFormTcp>(std::move(options.form_tcp));
  form1_ = std::make_unique<TForm1>(*form_tcp_, dialogs, std::move(options.form1));
  form_calib_ =
      new TFormCalib(form_tcp_->Commands(), dialogs, form_tcp_->ShownState(), form1_.get());
  form1_->SetCalibWindow(form_calib_);
  // Escape closes the calibration window (it is a window of its own, so the key reaches it
  // only while it is the active one).
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), form_calib_);
  escape->setObjectName("ShortcutCloseCalib");
  QObject::connect(escape, &QShortcut::activated, form_calib_, &QWidget::close);
  LetTabLeaveMultiLineBoxes(form_calib_, {});
  NameControlsFromCaptions(form_calib_);
  OrderTabsAsShown(form_calib_);
  QObject::connect(form_tcp_.get(), &TFormTcp::CalibLine, form_calib_, &TFormCalib::AddLine);
  QObject::connect(form_tcp_.get(), &TFormTcp::CalibParamsReceived, form_calib_,
                   &TFormCalib::CalibParamsReceived);
}

Program::~Program() {
  form_tcp_->Stop();
  form1_.reset();
  form_tcp_.reset();
}

void Program::Start() { form_tcp_->Start(); }

}  // namespace velmax
