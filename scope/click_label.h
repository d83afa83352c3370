// SPDX-License-Identifier: GPL-3.0-or-later
// A label that reports a left click: the cursor names "T1", "T2", "Y1", "Y2" arm their cursor.
#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace velmax {

class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void Clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) emit Clicked();
    QLabel::mousePressEvent(event);
  }
};

}  // namespace velmax
