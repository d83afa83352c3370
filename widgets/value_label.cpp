// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/value_label.h"

#include <QAccessible>

namespace velmax {

QString ValueLabelName(const QString& caption, const QString& value) {
  const QString shown = value.trimmed();
  // Before its first value a label may show its caption alone.
  return shown.isEmpty() || shown == caption ? caption : caption + QLatin1Char(' ') + shown;
}

ValueLabel::ValueLabel(const QString& caption, const QString& value, QWidget* parent)
    : QLabel(value, parent), caption_(caption) {
  setAccessibleName(ValueLabelName(caption_, value));
}

void ValueLabel::SetValue(const QString& value) {
  if (value == text()) return;
  setText(value);
  // setAccessibleName sends the name change; the text change goes with it for readers that
  // follow a label's text.
  setAccessibleName(ValueLabelName(caption_, value));
  QAccessibleTextUpdateEvent text_changed(this, 0, QString(), value);
  QAccessible::updateAccessibility(&text_changed);
}

}  // namespace velmax
