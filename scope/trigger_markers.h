// SPDX-License-Identifier: GPL-3.0-or-later
// The trigger on Chart1: a level line on the trigger channel's axis, in that channel's colour,
// with its level in volts at the axis, and a position line on the time axis where the trigger
// falls in a capture of the chosen depth and rate. Both are dragged with the left button; a
// drag moves the acquisition panel's bar, whose handler sends the block as a drag of the bar
// itself does.
#pragma once

#include <QObject>
#include <QPoint>

class QCPItemStraightLine;
class QCPItemText;

namespace velmax {

class AcquisitionPanel;
class ChartView;

class TriggerMarkers : public QObject {
  Q_OBJECT

 public:
  // A press this near a marker (pixels) takes it.
  static constexpr int kGrabPixels = 5;

  TriggerMarkers(ChartView& chart, AcquisitionPanel& acquisition, QObject* parent);

  // Where the markers are drawn, in axis values (volts, microseconds), and whether the level
  // line is shown (not in the high-side current mode, whose CH1 axis is in mA).
  double LevelVolts() const { return level_volts_; }
  double PositionUs() const { return position_us_; }
  bool LevelShown() const;
  QString LevelText() const;  // "T 1.250V", at the axis
  // The markers' pixels on the chart, for a drag.
  QPoint LevelPixel() const;
  QPoint PositionPixel() const;

  // The panel's trigger, rate, depth or mode changed: the markers follow.
  void Follow();

 private:
  void DragLevel(const QPoint& pixel);
  void DragPosition(const QPoint& pixel);

  ChartView& chart_;
  AcquisitionPanel& acquisition_;
  QCPItemStraightLine* level_line_ = nullptr;
  QCPItemText* level_text_ = nullptr;
  QCPItemStraightLine* position_line_ = nullptr;
  QCPItemText* position_text_ = nullptr;
  double level_volts_ = 0;
  double position_us_ = 0;
};

}  // namespace velmax
