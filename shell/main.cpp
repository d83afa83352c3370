// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: the application titled "Norvane", then the link and the windows in their
// order, the engine thread, and the message loop until the main window closes. SIGTERM, SIGINT
// and SIGHUP close the main window without waiting for anybody; the exit code is 1 when its
// settings could not be saved then.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "platform/close_on_signal.h"
#include "platform/dialogs.h"
#include "platform/settings_file.h"
#include "platform/translation.h"
#include "platform/velmax_application.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  // --version prints and ends before any window or display is opened.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
      std::printf("velmax %s\n", VELMAX_VERSION);
      return 0;
    }
  }
  velmax::VelmaxApplication app(argc, argv);
  app.setApplicationName("Norvane");
  velmax::CloseOnSignal close_on_signal;  // a signal during start-up is handled in the loop
  // The language chosen in the help menu at an earlier run: every caption is made in it.
  const velmax::ProgramLanguage language(velmax::StoredLanguage({}), QLocale::system());
  velmax::QtDialogs dialogs;
  app.SetDialogs(&dialogs);
  velmax::Program program(dialogs);
  QObject::connect(&close_on_signal, &velmax::CloseOnSignal::Received, &app,
                   [&program] { QCoreApplication::exit(program.Form1().CloseUnattended()); });
  program.Start();
  program.Form1().show();
  return app.exec();
}
