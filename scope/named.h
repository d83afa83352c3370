// SPDX-License-Identifier: GPL-3.0-or-later
// Every control of the scope gets its object name and an accessible name: its caption, or the
// text of the label beside it, so that screen readers and UI automation find it.
#pragma once

#include <QString>
#include <QWidget>

namespace velmax::scope {

template <typename W>
W* Named(W* widget, const char* object_name, const QString& accessible_name) {
  widget->setObjectName(QString::fromLatin1(object_name));
  widget->setAccessibleName(accessible_name);
  return widget;
}

}  // namespace velmax::scope
