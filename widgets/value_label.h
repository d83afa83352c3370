// SPDX-License-Identifier: GPL-3.0-or-later
// A label that shows a value beside its caption ("CH1最大值" and "3.217"). Assistive
// technology reads both: the accessible name is the caption followed by the value, and each
// new value changes the name, which screen readers announce as a live region's change.
#pragma once

#include <QLabel>
#include <QString>

namespace velmax {

class ValueLabel : public QLabel {
  Q_OBJECT

 public:
  // `caption` says what the value is; `value` is what the label shows first.
  ValueLabel(const QString& caption, const QString& value, QWidget* parent);

  const QString& Caption() const { return caption_; }
  // The value shown; the accessible name follows, with a name-change event where it changed.
  void SetValue(const QString& value);

 private:
  QString caption_;
};

// The accessible name of a value label: the caption, a space, the value.
QString ValueLabelName(const QString& caption, const QString& value);

}  // namespace velmax
