// SPDX-License-Identifier: GPL-3.0-or-later
// The text alternative of a chart: its accessible description says what the plot shows, for
// each visible trace its name, the span of its level axis and the least, greatest and last
// value of its points, after the time axis's span. It follows the chart at most once a second,
// so that a screen reader is not flooded while captures arrive at the screen's rate.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace velmax {

class ChartView;

class ChartDescription : public QObject {
  Q_OBJECT

 public:
  explicit ChartDescription(ChartView* chart);

  // The description for the chart as it is now.
  static QString Describe(const ChartView& chart);

 private:
  void Update();

  ChartView* chart_;
  QTimer pace_;
};

}  // namespace velmax
