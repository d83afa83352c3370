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

  // Shows the exception being handled (call inside a catch) as notify does: in the exception
  // box of the running VelmaxApplication's dialogs, else on standard error.
  static void ShowCurrentException();

 private:
  Dialogs* dialogs_ = nullptr;
};

// The text the exception box shows for the exception being handled (call inside a catch).
QString CurrentExceptionText();

// Runs a handler that Qt calls (a slot on a click, a change): what it throws is shown here,
// as notify would show it, before it can unwind through Qt's own frames, which are built
// without clean-up for exceptions (what they hold for the event would leak, and the control's
// state would be left half way).
template <typename Handler>
void ShowingExceptions(Handler&& handler) {
  try {
    handler();
  } catch (...) {
    VelmaxApplication::ShowCurrentException();
  }
}

// The handler `method` of `object` for connect(), run through ShowingExceptions; the
// signal's arguments are not passed on.
template <typename Object>
auto Guarded(Object* object, void (Object::*method)()) {
  return [object, method] { ShowingExceptions([object, method] { (object->*method)(); }); };
}

}  // namespace velmax
