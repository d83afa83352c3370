// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/velmax_application.h"

#include <exception>
#include <iostream>

#include "platform/dialogs.h"
#include "platform/focus_ring_style.h"

namespace velmax {

VelmaxApplication::VelmaxApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setStyle(new FocusRingStyle);  // the platform's style, with a focus ring that can be seen
}

QString CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    // Something thrown that is not an exception: shown with an empty message.
    return QString();
  }
}

bool VelmaxApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
    return true;
  }
}

void VelmaxApplication::ShowCurrentException() {
  const QString text = CurrentExceptionText();
  auto* app = qobject_cast<VelmaxApplication*>(QCoreApplication::instance());
  if (app != nullptr && app->dialogs_ != nullptr) {
    app->dialogs_->ShowException(activeWindow(), text);
  } else {
    std::cerr << text.toStdString() << std::endl;
  }
}

}  // namespace velmax
