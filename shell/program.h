// SPDX-License-Identifier: GPL-3.0-or-later
// The program's objects in their creation order. The link TFormTcp comes first, so that every
// window posts into the real engine from its constructor on; then TForm1 (its creation reads
// the settings), then TFormCalib (hidden). Start() runs the engine thread once the windows
// are built: what the main window's start-up posted waits in PendingCommand until then.
// Destroyed in reverse: the engine thread ends before the windows it reports to.
#pragma once

#include <memory>

#include "shell/engine_bridge.h"
#include "shell/main_window.h"

namespace velmax {

class Dialogs;
class TFormCalib;

struct ProgramOptions {
  Form1Options form1;
  FormTcpOptions form_tcp;
};

class Program {
 public:
  // `dialogs` shows every box and dialog of the windows; it must outlive the program.
  Program(Dialogs& dialogs, ProgramOptions options = {});
  ~Program();

  void Start();  // starts the engine thread

  TForm1& Form1() { return *form1_; }
  TFormCalib& FormCalib() { return *form_calib_; }
  TFormTcp& FormTcp() { return *form_tcp_; }

 private:
  std::unique_ptr<TFormTcp> form_tcp_;
  std::unique_ptr<TForm1> form1_;
  TFormCalib* form_calib_ = nullptr;  // owned by the main window
};

}  // namespace velmax
