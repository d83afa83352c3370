// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/shape_indicator.h"

#include <QPainter>

namespace velmax {

// Paints a circle in the brush colour on a widget fixed at its size hint; a new colour only
// schedules the repaint.
ShapeIndicator::ShapeIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

void ShapeIndicator::SetBrushColor(const QColor& color) {
  if (color == brush_) return;
  brush_ = color;
  update();
}

void ShapeIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(brush_);
  // The 2 pixels leave room for the outline: 16 by 16 gives a 14-pixel square at (1, 1).
  const int side = qMin(width(), height()) - 2;
  painter.drawEllipse(QRect((width() - side) / 2, (height() - side) / 2, side, side));
}

}  // namespace velmax
