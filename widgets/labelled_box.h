// SPDX-License-Identifier: GPL-3.0-or-later
// A combo box with its caption before it in a row: the caption is also its accessible name.
#pragma once

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>

#include "widgets/named.h"

namespace velmax {

inline QComboBox* LabelledComboBox(const char* object_name, const QString& caption, QWidget* parent,
                                   QHBoxLayout* row) {
  auto* label = new QLabel(caption, parent);
  auto* box = Named(new QComboBox(parent), object_name, caption);
  label->setBuddy(box);
  row->addWidget(label);
  row->addWidget(box);
  return box;
}

}  // namespace velmax
