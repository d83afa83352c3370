// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/trigger_markers.h"

#include <QComboBox>
#include <cmath>

#include "core/scope_tables.h"
#include "scope/acquisition_panel.h"
#include "scope/chart_view.h"
#include "scope/display_rules.h"

namespace velmax {
namespace {

// Draws the trigger level and position on a chart and turns drags of them into new settings of the
// acquisition panel. The panel is the source of both values: Follow reads them, recomputes
// level_volts_ and position_us_ and moves the items, once at construction and then on each of the
// connected panel signals. The drag handles compare the mouse with LevelPixel and PositionPixel.
// DragLevel and DragPosition write to the panel alone, so a marker moves only when Follow next
// runs.
const QColor kChannelColours[2] = {Qt::cyan, Qt::yellow};

ChartAxis TriggerAxis(int channel) { return channel == 2 ? ChartAxis::Right : ChartAxis::Left; }

}  // namespace

TriggerMarkers::TriggerMarkers(ChartView& chart, AcquisitionPanel& acquisition, QObject* parent)
    : QObject(parent), chart_(chart), acquisition_(acquisition) {
  // A QCustomPlot item registers with the plot it is constructed on and is owned by it, so none of
  // these items is deleted here.
  level_line_ = new QCPItemStraightLine(&chart_);
  level_text_ = new QCPItemText(&chart_);
  level_text_->setClipToAxisRect(true);
  level_text_->setPositionAlignment(Qt::AlignRight | Qt::AlignVCenter);
  level_text_->setBrush(QBrush(Qt::black));
  level_text_->setPadding(QMargins(2, 0, 2, 0));
  position_line_ = new QCPItemStraightLine(&chart_);
  position_text_ = new QCPItemText(&chart_);
  position_text_->setText(QStringLiteral("\u25BC"));  // a pointer down onto the time axis
  position_text_->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The arrow's height is a fraction of the axis rectangle, 0 at the top edge, while its x stays
  // in time units. It therefore keeps its place when the level axes change.
  for (QCPItemPosition* p : {position_text_->position}) {
    p->setTypeY(QCPItemPosition::ptAxisRectRatio);
  }
  // The other way round for the level text: x is a fraction of the width and y stays in volts, so
  // panning in time does not carry it away.
  level_text_->position->setTypeX(QCPItemPosition::ptAxisRectRatio);

  // Only the vertical distance counts, so the line can be taken anywhere along its length: drawn
  // at y 200, it answers from 195 to 205. A hidden line cannot be taken.
  chart_.AddDragHandle({[this](const QPoint& pixel) {
                          return LevelShown() &&
                                 std::abs(pixel.y() - LevelPixel().y()) <= kGrabPixels;
                        },
                        [this](const QPoint& pixel) { DragLevel(pixel); }});
  chart_.AddDragHandle({[this](const QPoint& pixel) {
                          return std::abs(pixel.x() - PositionPixel().x()) <= kGrabPixels;
                        },
                        [this](const QPoint& pixel) { DragPosition(pixel); }});
  connect(&acquisition_, &AcquisitionPanel::TriggerChanged, this, &TriggerMarkers::Follow);
  connect(&acquisition_, &AcquisitionPanel::SampleCountChanged, this, &TriggerMarkers::Follow);
  connect(&acquisition_, &AcquisitionPanel::SampleRateIndexChanged, this, &TriggerMarkers::Follow);
  Follow();
}

bool TriggerMarkers::LevelShown() const {
  return acquisition_.MeasuringMode() != scope::kHighSideCurrentMode;
}

QString TriggerMarkers::LevelText() const {
  return QStringLiteral("T ") + AcquisitionPanel::TriggerVoltsText(level_volts_);
}

QPoint TriggerMarkers::LevelPixel() const {
  // The level has to be converted on the trigger channel's own axis, since the left and right axes
  // can have different scales.
  const QCPAxis* axis = chart_.Axis(TriggerAxis(acquisition_.TriggerChannel()));
  return QPoint(static_cast<int>(chart_.axisRect()->center().x()),
                static_cast<int>(std::lround(axis->coordToPixel(level_volts_))));
}

QPoint TriggerMarkers::PositionPixel() const {
  return QPoint(static_cast<int>(std::lround(chart_.xAxis->coordToPixel(position_us_))),
                static_cast<int>(chart_.axisRect()->center().y()));
}

void TriggerMarkers::Follow() {
  const int channel = acquisition_.TriggerChannel();
  QCPAxis* axis = chart_.Axis(TriggerAxis(channel));
  const QColor colour = kChannelColours[channel == 2 ? 1 : 0];
  level_volts_ = acquisition_.TriggerVolts();
  level_line_->setPen(QPen(colour, 1, Qt::DashDotLine));
  for (QCPItemPosition* p : {level_line_->point1, level_line_->point2})
    p->setAxes(chart_.xAxis, axis);
  // A straight line item runs on without end through its two points, so x values 0 and 1 only make
  // it horizontal.
  level_line_->point1->setCoords(0, level_volts_);
  level_line_->point2->setCoords(1, level_volts_);
  level_text_->position->setAxes(chart_.xAxis, axis);
  // Inside the plot at the trigger channel's own axis (the left edge for CH1, the right edge
  // for CH2), clear of the axis' own labels.
  level_text_->setPositionAlignment((channel == 2 ? Qt::AlignRight : Qt::AlignLeft) |
                                    Qt::AlignBottom);
  level_text_->position->setCoords(channel == 2 ? 1.0 : 0.0, level_volts_);
  level_text_->setColor(colour);
  level_text_->setText(LevelText());
  const bool shown = LevelShown();
  level_line_->setVisible(shown);
  level_text_->setVisible(shown);

  const double step = scope::TimeStepUs(acquisition_.SampleRateIndex());
  // Depth times step gives the capture's length, and the percentage a point in it: 1000 samples at
  // 0.5 us with 50 % give 250 us.
  position_us_ = acquisition_.SampleCount() * step * acquisition_.TriggerPositionPercent() / 100.0;
  position_line_->setPen(QPen(colour, 1, Qt::DotLine));
  position_text_->setColor(colour);
  position_line_->point1->setCoords(position_us_, 0);
  position_line_->point2->setCoords(position_us_, 1);
  position_text_->position->setCoords(position_us_, 0.0);
  chart_.Refresh();
}

void TriggerMarkers::DragLevel(const QPoint& pixel) {
  const QCPAxis* axis = chart_.Axis(TriggerAxis(acquisition_.TriggerChannel()));
  acquisition_.SetTriggerVolts(axis->pixelToCoord(pixel.y()));
}

void TriggerMarkers::DragPosition(const QPoint& pixel) {
  const double span =
      acquisition_.SampleCount() * scope::TimeStepUs(acquisition_.SampleRateIndex());
  // With no length there is no percentage to compute, and the division below would be by zero.
  if (span <= 0) return;
  // The inverse of the formula in Follow: 125 us in a span of 500 us is 25 %. The panel takes
  // whole percents, so the marker may settle slightly beside the mouse.
  const double percent = chart_.xAxis->pixelToCoord(pixel.x()) / span * 100.0;
  acquisition_.SetTriggerPositionPercent(static_cast<int>(std::lround(percent)));
}

}  // namespace velmax
