// SPDX-License-Identifier: GPL-3.0-or-later
// The scope's look for every chart it draws on: a black plot (the axis rect shows it through),
// grey axes with light labels, a dotted grid, so that the time chart and the XY view read alike.
#pragma once

#include "qcustomplot.h"

namespace velmax {

void StyleChartBackground(QCustomPlot* chart);
void StyleAxis(QCPAxis* axis);
// An axis that belongs to one trace: its line, ticks, labels and title in the trace's colour.
void ColourAxis(QCPAxis* axis, const QColor& colour);

}  // namespace velmax
