// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/chart_description.h"

#include <QStringList>
#include <algorithm>

#include "platform/translation.h"
#include "scope/chart_view.h"

namespace velmax {

namespace {

// Keeps a chart's accessible description up to date. A replot starts a one-second timer, and its
// timeout has Update build the text with Describe from the chart as it is by then, so replots in
// between are covered by that one text.
constexpr int kPaceMs = 1000;

// Four significant digits: 1234567 becomes "1.235e+06".
QString Number(double value) { return QString::number(value, 'g', 4); }

}  // namespace

ChartDescription::ChartDescription(ChartView* chart) : QObject(chart), chart_(chart) {
  pace_.setSingleShot(true);
  pace_.setInterval(kPaceMs);
  connect(&pace_, &QTimer::timeout, this, &ChartDescription::Update);
  // Every change of what is drawn ends in a replot; the description follows the first one
  // after a pause, not each of them.
  connect(chart, &QCustomPlot::afterReplot, this, [this] {
    // A running timer is not restarted: replots faster than one a second would otherwise put the
    // timeout off for as long as they last.
    if (!pace_.isActive()) pace_.start();
  });
  pace_.start();
}

QString ChartDescription::Describe(const ChartView& chart) {
  QStringList parts;
  parts << QStringLiteral("%1 %2 ~ %3")
               .arg(chart.AxisTitle(ChartAxis::Bottom).isEmpty()
                        ? T("横轴")
                        : chart.AxisTitle(ChartAxis::Bottom),
                    Number(chart.AxisMinimum(ChartAxis::Bottom)),
                    Number(chart.AxisMaximum(ChartAxis::Bottom)));
  int described = 0;
  for (int s = 0; s < chart.SeriesCount(); ++s) {
    const int count = chart.PointCount(s);
    // An empty trace must be skipped before its first point is read below.
    if (!chart.SeriesVisible(s) || count == 0) continue;
    // Starts from the first point, not 0: levels -3, -1, -2 give a greatest of -1.
    double least = chart.Point(s, 0).y();
    double greatest = least;
    for (int i = 1; i < count; ++i) {
      const double level = chart.Point(s, i).y();
      least = std::min(least, level);
      greatest = std::max(greatest, level);
    }
    const ChartAxis axis = chart.SeriesLevelAxis(s);
    parts << T("%1：轴 %2 ~ %3 %4，%5 点，最小 %6，最大 %7，最后 %8")
                 .arg(chart.SeriesTitle(s), Number(chart.AxisMinimum(axis)),
                      Number(chart.AxisMaximum(axis)), chart.AxisTitle(axis))
                 .arg(count)
                 .arg(Number(least), Number(greatest), Number(chart.Point(s, count - 1).y()));
    ++described;
  }
  if (described == 0) parts << T("无波形");
  return parts.join(T("；"));
}

void ChartDescription::Update() {
  const QString text = Describe(*chart_);
  // Setting the same text again would announce a change where there is none.
  if (chart_->accessibleDescription() != text) chart_->setAccessibleDescription(text);
}

}  // namespace velmax
