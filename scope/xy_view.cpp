// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/xy_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "platform/translation.h"
#include "qcustomplot.h"
#include "scope/chart_style.h"
#include "scope/drawn_capture.h"
#include "widgets/named.h"

namespace velmax {

// Plots the samples of one channel against those of the other, with a tick box below for equal
// scales. Show stores the two half ranges, thins the samples, replaces the curve's points, sets
// the axes through PlaceAxes and queues a repaint. PlaceAxes works from the stored half ranges and
// the chart's present size, so a toggle or a new layout can redo the axes without a new capture.
XyView::XyView(QWidget* parent) : QObject(parent) {
  panel_ = new QWidget(parent);
  panel_->setObjectName(QStringLiteral("ScopeXYPanel"));
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  chart_ = Named(new QCustomPlot(panel_), "ChartXY", QStringLiteral("XY"));
  chart_->setMinimumSize(150, 120);
  StyleChartBackground(chart_);
  for (QCPAxis* axis : {chart_->xAxis, chart_->yAxis}) StyleAxis(axis);
  chart_->xAxis->setLabel(QStringLiteral("CH1 (V)"));
  chart_->yAxis->setLabel(QStringLiteral("CH2 (V)"));
  chart_->setPlottingHint(QCP::phFastPolylines, true);
  curve_ = new QCPCurve(chart_->xAxis, chart_->yAxis);
  curve_->setPen(QPen(QColor(0, 230, 90)));
  column->addWidget(chart_, 1);

  auto* row = new QHBoxLayout;
  equal_ = Named(new QCheckBox(T("等比例"), panel_), "CheckBoxXYEqualScale", T("XY等比例"));
  row->addWidget(equal_);
  row->addStretch(1);
  column->addLayout(row);

  connect(equal_, &QCheckBox::toggled, this, [this] {
    PlaceAxes();
    chart_->replot(QCustomPlot::rpQueuedReplot);
  });
  // The axis rect's size is final once a replot's layout has run: equal scales follow it.
  connect(chart_, &QCustomPlot::afterLayout, this, &XyView::PlaceAxes);
  PlaceAxes();
}

int XyView::PointCount() const { return curve_->dataCount(); }

bool XyView::EqualScales() const { return equal_->isChecked(); }

// setChecked emits toggled only when the state changes, and that signal is what moves the axes and
// queues the repaint.
void XyView::SetEqualScales(bool equal) { equal_->setChecked(equal); }

void XyView::Show(const DrawnCapture& capture, double ch1_full_scale, double ch2_full_scale) {
  // A capture that comes while the view is inactive leaves no trace, not even its ranges; after
  // SetActive(true) the old curve stays until the next Show.
  if (!active_) return;
  ch1_full_scale_ = ch1_full_scale;
  ch2_full_scale_ = ch2_full_scale;
  chart_->xAxis->setLabel(QStringLiteral("CH1 (%1)").arg(QString::fromLatin1(capture.Unit(1))));
  // Stays empty unless both channels were drawn, and the set() below then clears the old curve.
  QVector<QCPCurveData> points;
  if (capture.ch1_drawn && capture.ch2_drawn) {
    // The shorter channel sets the length, so that i is a valid index in both.
    const std::size_t n = std::min(capture.ch1.size(), capture.ch2.size());
    // A curve is drawn point by point: beyond kMaxPoints every k-th sample, so that a long
    // capture still draws within a refresh.
    const std::size_t step = (n + kMaxPoints - 1) / kMaxPoints;
    // The step is rounded up: 32768 samples give 1, 32769 give 2 and so 16385 points. It is 0 only
    // for n = 0, where the max with 1 prevents a division by zero.
    points.reserve(static_cast<int>(n / std::max<std::size_t>(step, 1) + 1));
    for (std::size_t i = 0; i < n; i += std::max<std::size_t>(step, 1)) {
      points.append(QCPCurveData(static_cast<double>(i), capture.ch1[i], capture.ch2[i]));
    }
  }
  // The sample index is the curve's sort key and rises from point to point, so true (already
  // sorted) spares a sort.
  curve_->data()->set(points, true);
  PlaceAxes();
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

void XyView::PlaceAxes() {
  if (!EqualScales()) {
    chart_->xAxis->setRange(-ch1_full_scale_, ch1_full_scale_);
    chart_->yAxis->setRange(-ch2_full_scale_, ch2_full_scale_);
    return;
  }
  // The same volts per pixel across and up, wide enough for the larger range both ways.
  const double span = std::max(ch1_full_scale_, ch2_full_scale_);
  // At least one pixel, since the divisions below would fail on a rect with no size.
  const double width = std::max(chart_->axisRect()->width(), 1);
  const double height = std::max(chart_->axisRect()->height(), 1);
  // The tighter direction decides: half ranges 14 and 5 on 300 x 200 pixels give max(28/300,
  // 28/200) = 0.14 per pixel, so x spans ±21 and y ±14.
  const double per_pixel = std::max(2 * span / width, 2 * span / height);
  chart_->xAxis->setRange(-per_pixel * width / 2, per_pixel * width / 2);
  chart_->yAxis->setRange(-per_pixel * height / 2, per_pixel * height / 2);
}

}  // namespace velmax
