// SPDX-License-Identifier: GPL-3.0-or-later
// What a long trace hands to the plot: per pixel column the smallest and the largest sample
// in time order, which draws the same line as every sample would, with at most two points per
// column. Short stretches (up to two samples per column) are handed over as they are.
#pragma once

#include <QVector>
#include <cstddef>

#include "qcustomplot.h"

namespace velmax {

// Replaces `out` with the points that draw times/levels[0, count) over the time span
// [from, to] at `columns` pixel columns. The sample just outside each end is kept, so the
// line runs on to the plot's edges. Times must not decrease. Returns true when the samples
// were thinned to the envelope, false when they were handed over as they are.
bool BuildTraceEnvelope(const double* times, const double* levels, std::size_t count, double from,
                        double to, int columns, QVector<QCPGraphData>* out);

}  // namespace velmax
