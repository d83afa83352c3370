// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/chart_style.h"

namespace velmax {

void StyleChartBackground(QCustomPlot* chart) {
  // The axis rect shows the plot's black through: a brush of its own would fill the whole
  // plot once more on every repaint.
  chart->setBackground(QBrush(Qt::black));
}

void StyleAxis(QCPAxis* axis) {
  const QColor line(160, 160, 160);
  const QColor text(220, 220, 220);
  axis->setBasePen(QPen(line));
  axis->setTickPen(QPen(line));
  axis->setSubTickPen(QPen(line));
  axis->setTickLabelColor(text);
  axis->setLabelColor(text);
  axis->grid()->setPen(QPen(QColor(70, 70, 70), 0, Qt::DotLine));
  axis->grid()->setZeroLinePen(QPen(QColor(110, 110, 110), 0, Qt::DotLine));
}

void ColourAxis(QCPAxis* axis, const QColor& colour) {
  axis->setBasePen(QPen(colour));
  axis->setTickPen(QPen(colour));
  axis->setSubTickPen(QPen(colour));
  axis->setTickLabelColor(colour);
  axis->setLabelColor(colour);
}

}  // namespace velmax
