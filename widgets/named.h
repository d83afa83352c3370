// SPDX-License-Identifier: GPL-3.0-or-later
// Every control gets its object name and an accessible name, so that tests, screen readers and
// UI automation find it: the name given, else a button's or a group's own caption; a value
// label keeps its caption-and-value name.
#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QString>
#include <type_traits>

#include "widgets/value_label.h"

namespace velmax {

template <typename W>
W* Named(W* widget, const QString& object_name, const QString& accessible_name = QString()) {
  widget->setObjectName(object_name);
  if constexpr (std::is_base_of_v<QAbstractButton, W>) {
    widget->setAccessibleName(accessible_name.isEmpty() ? widget->text() : accessible_name);
  } else if constexpr (std::is_base_of_v<QGroupBox, W>) {
    widget->setAccessibleName(accessible_name.isEmpty() ? widget->title() : accessible_name);
  } else if constexpr (std::is_base_of_v<ValueLabel, W>) {
    // Named by its caption and value already.
    (void)accessible_name;
  } else {
    widget->setAccessibleName(accessible_name);
  }
  return widget;
}

}  // namespace velmax
