// SPDX-License-Identifier: GPL-3.0-or-later
// The application object. A handler that throws does not end the program: notify catches the
// exception and shows its text in the standard exception box of the Dialogs it was given
// (standard error until it has one).
#pragma once

#include <QApplication>

namespace velmax {

class Dialogs;

class VelmaxApplication : public QApplication {
  Q_OBJECT
 public:
  VelmaxApplication(int& argc, char** argv);

  // The dialogs that show an exception no handler caught; nullptr writes it to standard error.
  void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  Dialogs* dialogs_ = nullptr;
};

// The text the exception box shows for the exception being handled (call inside a catch).
QString CurrentExceptionText();

}  // namespace velmax
