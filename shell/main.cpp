// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the application titled "Norvane", then the three windows in their order,
// then the message loop until the main window closes.
#include "shell/close_on_signal.h"
#include "shell/program.h"
#include "shell/velmax_application.h"

int main(int argc, char** argv) {
  velmax::VelmaxApplication app(argc, argv);
  app.setApplicationName("Norvane");
  velmax::Program program;
  velmax::CloseOnSignal close_on_signal(&program.Form1());
  program.Form1().show();
  return app.exec();
}
