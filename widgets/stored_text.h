// SPDX-License-Identifier: GPL-3.0-or-later
// A value from the settings file into a line edit.
#pragma once

#include <QLineEdit>
#include <QString>
#include <limits>

namespace velmax {

// A stored value comes back whole: a line edit would cut it at 32767 characters.
inline void SetStoredText(QLineEdit* edit, const QString& text) {
  edit->setMaxLength(std::numeric_limits<int>::max());
  edit->setText(text);
}

}  // namespace velmax
