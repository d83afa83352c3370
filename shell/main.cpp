// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the application titled "Norvane", then the link and the windows in their
// order, the engine thread, and the message loop until the main window closes.
#include "shell/close_on_signal.h"
#include "shell/dialogs.h"
#include "shell/program.h"
#include "shell/velmax_application.h"

int main(int argc, char** argv) {
  velmax::VelmaxApplication app(argc, argv);
  app.setApplicationName("Norvane");
  velmax::QtDialogs dialogs;
  app.SetDialogs(&dialogs);
  velmax::Program program(dialogs);
  program.Start();
  velmax::CloseOnSignal close_on_signal(&program.Form1());
  program.Form1().show();
  return app.exec();
}
