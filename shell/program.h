// SPDX-License-Identifier: GPL-3.0-or-later
// The program's three windows in their creation order: TForm1 (its creation reads the
// settings), TFormCalib (hidden), TFormTcp (starts the engine thread). Destroyed in reverse:
// the engine thread ends before the windows it reports to.
#pragma once

#include <memory>

#include "shell/main_window.h"
#include "shell/engine_bridge.h"

namespace velmax {

class TFormCalib;

struct ProgramOptions {
  Form1Options form1;
  FormTcpOptions form_tcp;
};

class Program {
 public:
  explicit Program(ProgramOptions options = {});
  ~Program();

  TForm1& Form1() { return *form1_; }
  TFormCalib& FormCalib() { return *form_calib_; }
  TFormTcp& FormTcp() { return *form_tcp_; }

 private:
  std::unique_ptr<TForm1> form1_;
  TFormCalib* form_calib_ = nullptr;  // owned by the main window
  std::unique_ptr<TFormTcp> form_tcp_;
};

}  // namespace velmax
