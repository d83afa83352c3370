// SPDX-License-Identifier: GPL-3.0-or-later
// A cursor's button "T1", "T2", "Y1" or "Y2" above Chart1: a click arms its cursor for the
// mouse; from the keyboard, Enter or Space arms it (or fixes it when armed) and the arrow
// keys move it, ten times as far with Shift.
#pragma once

#include <QKeyEvent>
#include <QPushButton>

namespace velmax {

class CursorButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 signals:
  void Activated();                          // Enter, Return or Space
  void Stepped(int dx, int dy, bool large);  // an arrow key: -1, 0 or 1 in each direction

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool large = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        if (!event->isAutoRepeat()) emit Activated();
        break;
      case Qt::Key_Left:
        emit Stepped(-1, 0, large);
        break;
      case Qt::Key_Right:
        emit Stepped(1, 0, large);
        break;
      case Qt::Key_Up:
        emit Stepped(0, -1, large);
        break;
      case Qt::Key_Down:
        emit Stepped(0, 1, large);
        break;
      default:
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
  }
  // Space is taken on its press; the release must not click as well.
  void keyReleaseEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space) {
      event->accept();
      return;
    }
    QPushButton::keyReleaseEvent(event);
  }
};

}  // namespace velmax
