// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/trace_envelope.h"

#include <algorithm>
#include <cmath>

namespace velmax {

void BuildTraceEnvelope(const double* times, const double* levels, std::size_t count, double from,
                        double to, int columns, QVector<QCPGraphData>* out) {
  out->resize(0);
  if (count == 0) return;
  if (to < from) std::swap(from, to);
  columns = std::max(columns, 1);

  // The visible samples and one more on each side.
  std::size_t first =
      static_cast<std::size_t>(std::lower_bound(times, times + count, from) - times);
  std::size_t last = static_cast<std::size_t>(std::upper_bound(times, times + count, to) - times);
  if (first > 0) --first;
  if (last < count) ++last;
  const std::size_t visible = last - first;

  if (visible <= static_cast<std::size_t>(columns) * 2 + 2 || !(to > from)) {
    out->reserve(static_cast<int>(visible));
    for (std::size_t i = first; i < last; ++i) out->append(QCPGraphData(times[i], levels[i]));
    return;
  }

  out->reserve(columns * 2 + 4);
  const double per_time = columns / (to - from);
  auto column_of = [&](double t) {
    const double c = std::floor((t - from) * per_time);
    // The outside samples get columns of their own at either end.
    return static_cast<long>(std::clamp(c, -1.0, static_cast<double>(columns)));
  };
  auto emit_column = [&](std::size_t lo, std::size_t hi) {
    if (lo == hi) {
      out->append(QCPGraphData(times[lo], levels[lo]));
    } else if (lo < hi) {
      out->append(QCPGraphData(times[lo], levels[lo]));
      out->append(QCPGraphData(times[hi], levels[hi]));
    } else {
      out->append(QCPGraphData(times[hi], levels[hi]));
      out->append(QCPGraphData(times[lo], levels[lo]));
    }
  };

  long column = column_of(times[first]);
  std::size_t min_at = first, max_at = first;
  for (std::size_t i = first + 1; i < last; ++i) {
    const long c = column_of(times[i]);
    if (c != column) {
      emit_column(min_at, max_at);
      column = c;
      min_at = max_at = i;
      continue;
    }
    const double v = levels[i];
    if (v < levels[min_at]) min_at = i;
    if (v > levels[max_at]) max_at = i;
  }
  emit_column(min_at, max_at);
}

}  // namespace velmax
