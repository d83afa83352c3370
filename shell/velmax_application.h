// SPDX-License-Identifier: GPL-3.0-or-later
// The application object. A handler that throws does not end the program: notify catches the
// exception and shows its text in the standard exception box (through Dialogs).
#pragma once

#include <QApplication>

namespace velmax {

class VelmaxApplication : public QApplication {
  Q_OBJECT
 public:
  VelmaxApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// The text the exception box shows for the exception being handled (call inside a catch).
QString CurrentExceptionText();

}  // namespace velmax
