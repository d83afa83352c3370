// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/trace_envelope.h"

#include <algorithm>

namespace velmax {

bool BuildTraceEnvelope(const double* times, const double* levels, std::size_t count, double from,
                        double to, int columns, QVector<QCPGraphData>* out) {
  out->resize(0);
  if (count == 0) return false;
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
    return false;
  }

  out->reserve(columns * 2 + 4);
  auto emit_one = [&](std::size_t at) { out->append(QCPGraphData(times[at], levels[at])); };
  std::size_t i = first;
  std::size_t end = last;
  // The samples outside the span stand alone at either end.
  if (times[i] < from) emit_one(i++);
  const bool tail = end > i && times[end - 1] > to;
  if (tail) --end;

  // Column by column: find where the next column starts, then one tight pass over the
  // samples before it for the smallest and the largest, handed over in time order.
  const double width = (to - from) / columns;
  for (int column = 0; column < columns && i < end; ++column) {
    std::size_t stop = end;
    if (column + 1 < columns) {
      const double boundary = from + (column + 1) * width;
      stop = static_cast<std::size_t>(std::lower_bound(times + i, times + end, boundary) - times);
    }
    if (stop == i) continue;
    std::size_t min_at = i, max_at = i;
    double low = levels[i], high = levels[i];
    for (std::size_t k = i + 1; k < stop; ++k) {
      const double v = levels[k];
      if (v < low) {
        low = v;
        min_at = k;
      }
      if (v > high) {
        high = v;
        max_at = k;
      }
    }
    if (min_at == max_at) {
      emit_one(min_at);
    } else {
      emit_one(std::min(min_at, max_at));
      emit_one(std::max(min_at, max_at));
    }
    i = stop;
  }
  if (tail) emit_one(end);
  return true;
}

}  // namespace velmax
