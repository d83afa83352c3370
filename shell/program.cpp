// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/program.h"

#include "calibration/calibration_window.h"

namespace velmax {

Program::Program(ProgramOptions options) {
  form1_ = std::make_unique<TForm1>(std::move(options.form1));
  form_calib_ = new TFormCalib(form1_.get());
  form1_->SetCalibWindow(form_calib_);
  form_tcp_ = std::make_unique<TFormTcp>(*form1_, *form_calib_, std::move(options.form_tcp));
}

Program::~Program() {
  form_tcp_.reset();
  form1_.reset();
}

}  // namespace velmax
