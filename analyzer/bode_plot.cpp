// SPDX-License-Identifier: GPL-3.0-or-later
#include "analyzer/bode_plot.h"

#include <QMouseEvent>
#include <cmath>

#include "platform/translation.h"

namespace velmax {
namespace {

// Draws gain and phase over one logarithmic frequency axis and reads values between the measured
// points. ShowPoints keeps its own copy of the points, fills both graphs and fits the axes; ReadAt
// interpolates in that same copy, so the cursor agrees with the curves. A mouse move goes through
// FrequencyAtPixel to PlaceCursor, which moves the line and emits CursorMoved with the reading.
// Points without a gain are left out of curves and readings but still widen the frequency axis.
const QColor kGainColour(0, 200, 255);
const QColor kPhaseColour(255, 200, 0);
const QColor kMarkColour(255, 80, 80);

}  // namespace

BodePlot::BodePlot(QWidget* parent) : QCustomPlot(parent) {
  setBackground(QColor(20, 20, 20));
  for (QCPAxis* axis : {xAxis, yAxis, yAxis2}) {
    axis->setBasePen(QPen(Qt::lightGray));
    axis->setTickPen(QPen(Qt::lightGray));
    axis->setSubTickPen(QPen(Qt::gray));
    axis->setTickLabelColor(Qt::lightGray);
    axis->setLabelColor(Qt::lightGray);
    axis->grid()->setPen(QPen(QColor(70, 70, 70), 0, Qt::DotLine));
  }
  xAxis->setScaleType(QCPAxis::stLogarithmic);
  // The scale type does not change the ticker, so the logarithmic one has to be set as well.
  xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
  xAxis->setNumberFormat(QStringLiteral("f"));
  xAxis->setNumberPrecision(0);
  xAxis->grid()->setSubGridVisible(true);
  xAxis->setLabel(T("频率 (Hz)"));
  xAxis->setRange(100, 100000);
  yAxis->setLabel(T("增益 (dB)"));
  yAxis->setRange(-40, 5);
  yAxis2->setVisible(true);
  yAxis2->setLabel(T("相位 (°)"));
  yAxis2->setRange(-180, 180);
  yAxis2->setTicker(QSharedPointer<QCPAxisTickerFixed>(new QCPAxisTickerFixed));
  // Steps of 45 put ticks on 0, ±90 and ±180, which an automatic decimal step would miss.
  qSharedPointerCast<QCPAxisTickerFixed>(yAxis2->ticker())->setTickStep(45);
  // Only the gain axis draws horizontal grid lines; two sets with different steps would overlap.
  yAxis2->grid()->setVisible(false);

  gain_ = addGraph(xAxis, yAxis);
  gain_->setName(T("增益"));
  gain_->setPen(QPen(kGainColour, 2));
  gain_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, kGainColour, 4));
  phase_ = addGraph(xAxis, yAxis2);
  phase_->setName(T("相位"));
  phase_->setPen(QPen(kPhaseColour, 2));
  phase_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, kPhaseColour, 4));
  legend->setVisible(true);
  legend->setBrush(QColor(40, 40, 40));
  legend->setTextColor(Qt::lightGray);
  // Inset 0 is the legend, which QCustomPlot places in the axis rect's inset layout.
  axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignLeft);

  // The plot owns its items, so these pointers are never deleted here.
  cursor_ = new QCPItemStraightLine(this);
  cursor_->setPen(QPen(Qt::white, 1, Qt::DashLine));
  cursor_->setVisible(false);
  corner_line_ = new QCPItemStraightLine(this);
  corner_line_->setPen(QPen(kMarkColour, 1, Qt::DashDotLine));
  corner_line_->setVisible(false);
  corner_text_ = new QCPItemText(this);
  corner_text_->setColor(kMarkColour);
  corner_text_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plot coordinates keep the label at the corner when the axes are rescaled.
  corner_text_->position->setType(QCPItemPosition::ptPlotCoords);
  corner_text_->setVisible(false);
  // Without tracking, Qt sends move events only while a button is held.
  setMouseTracking(true);
}

void BodePlot::ShowPoints(const std::vector<bode::Point>& points) {
  points_ = points;
  QVector<double> f, gain, f_phase, phase;
  double low_db = 0, high_db = 0;
  bool any = false;
  for (const bode::Point& p : points_) {
    // Skipped points need no phase; one with a gain must have a phase too, as it is dereferenced
    // below.
    if (!p.gain_db) continue;
    f << p.frequency_hz;
    gain << *p.gain_db;
    f_phase << p.frequency_hz;
    phase << *p.phase_deg;
    low_db = any ? std::min(low_db, *p.gain_db) : *p.gain_db;
    high_db = any ? std::max(high_db, *p.gain_db) : *p.gain_db;
    any = true;
  }
  // The last argument promises that the keys are already sorted, so points must come in rising
  // frequency.
  gain_->setData(f, gain, true);
  phase_->setData(f_phase, phase, true);
  if (any) {
    // Whole 10 dB steps around what was measured, never narrower than 20 dB.
    const double top = std::ceil((high_db + 1) / 10) * 10;
    // Gains of -32.4 to -0.2 dB give -40 to 10. A flat -5 dB gives a top of 0 and a bottom of -10,
    // which the minimum span lowers to -20.
    const double bottom = std::min(std::floor((low_db - 1) / 10) * 10, top - 20);
    yAxis->setRange(bottom, top);
  }
  if (!points_.empty()) {
    double lowest = points_.front().frequency_hz, highest = lowest;
    for (const bode::Point& p : points_) {
      lowest = std::min<double>(lowest, p.frequency_hz);
      highest = std::max<double>(highest, p.frequency_hz);
    }
    // A single frequency keeps the old range, as it has no width. Multiplying gives equal margins
    // on a log axis: 100 to 10000 Hz shows about 91 to 11000.
    if (highest > lowest) xAxis->setRange(lowest / 1.1, highest * 1.1);
  }
  replot();
}

void BodePlot::ShowCorner(const std::optional<bode::Corner>& corner) {
  corner_line_->setVisible(corner.has_value());
  corner_text_->setVisible(corner.has_value());
  if (corner) {
    // The line runs endlessly through both points, so 0 and 1 only make it vertical.
    corner_line_->point1->setCoords(corner->frequency_hz, 0);
    corner_line_->point2->setCoords(corner->frequency_hz, 1);
    corner_text_->position->setCoords(corner->frequency_hz * 1.05, corner->gain_db);
    corner_text_->setText(T("-3 dB：%1 Hz，相位 %2°")
                              .arg(corner->frequency_hz, 0, 'f', 1)
                              .arg(corner->phase_deg, 0, 'f', 1));
  }
  replot();
}

BodePlot::Reading BodePlot::ReadAt(double frequency_hz) const {
  Reading reading;
  reading.frequency_hz = frequency_hz;
  const bode::Point* below = nullptr;
  const bode::Point* above = nullptr;
  for (const bode::Point& p : points_) {
    if (!p.gain_db) continue;
    // An exact hit becomes both neighbours, since both comparisons include equality.
    if (p.frequency_hz <= frequency_hz && (!below || p.frequency_hz > below->frequency_hz)) {
      below = &p;
    }
    if (p.frequency_hz >= frequency_hz && (!above || p.frequency_hz < above->frequency_hz)) {
      above = &p;
    }
  }
  if (!below || !above) return reading;
  double share = 0;
  // With one point on both sides the share stays 0; the formula would divide zero by zero.
  if (above->frequency_hz != below->frequency_hz) {
    // Halfway is meant on the log axis: 1000 Hz between 100 and 10000 gives 0.5, so gains of 0 and
    // -20 dB read -10.
    share = std::log(frequency_hz / below->frequency_hz) /
            std::log(static_cast<double>(above->frequency_hz) / below->frequency_hz);
  }
  reading.gain_db = *below->gain_db + share * (*above->gain_db - *below->gain_db);
  // The phase across the shorter way round, so that a wrap at ±180° reads between its sides.
  const double step = bode::WrapDegrees(*above->phase_deg - *below->phase_deg);
  // From 170° to -170° the step is 20, so a quarter of the way reads 175° and not 85°.
  reading.phase_deg = bode::WrapDegrees(*below->phase_deg + share * step);
  return reading;
}

double BodePlot::FrequencyAtPixel(double x) const { return xAxis->pixelToCoord(x); }

void BodePlot::PlaceCursor(double frequency_hz) {
  cursor_->point1->setCoords(frequency_hz, 0);
  cursor_->point2->setCoords(frequency_hz, 1);
  cursor_->setVisible(true);
  // Queued, so that a burst of mouse moves shares one redraw.
  replot(QCustomPlot::rpQueuedReplot);
  emit CursorMoved(ReadAt(frequency_hz));
}

void BodePlot::mouseMoveEvent(QMouseEvent* event) {
  QCustomPlot::mouseMoveEvent(event);
  // Over the labels and margins the cursor stays where it last was.
  if (!axisRect()->rect().contains(event->position().toPoint())) return;
  PlaceCursor(FrequencyAtPixel(event->position().x()));
}

}  // namespace velmax
