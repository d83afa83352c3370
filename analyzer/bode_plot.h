// SPDX-License-Identifier: GPL-3.0-or-later
// The network analyzer's chart: gain (dB, left axis) and phase (degrees, right axis) against
// frequency on a logarithmic axis, the -3 dB corner marked with its phase, and a cursor that
// follows the pointer and reads frequency, gain and phase between the measured points.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/bode.h"
#include "qcustomplot.h"

namespace velmax {

class BodePlot : public QCustomPlot {
  Q_OBJECT

 public:
  explicit BodePlot(QWidget* parent);

  // The points measured so far (in sweep order); the axes follow them.
  void ShowPoints(const std::vector<bode::Point>& points);
  void ShowCorner(const std::optional<bode::Corner>& corner);
  // Where the cursor reads: the gain and phase at `frequency_hz`, interpolated on the log axis
  // between the two measured neighbours; empty outside the measured span.
  struct Reading {
    double frequency_hz = 0;
    std::optional<double> gain_db;
    std::optional<double> phase_deg;
  };
  Reading ReadAt(double frequency_hz) const;
  // The cursor at `frequency_hz` (a vertical line), as the pointer puts it there.
  void PlaceCursor(double frequency_hz);
  double FrequencyAtPixel(double x) const;

 signals:
  void CursorMoved(const BodePlot::Reading& reading);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QCPGraph* gain_ = nullptr;
  QCPGraph* phase_ = nullptr;
  QCPItemStraightLine* cursor_ = nullptr;
  QCPItemStraightLine* corner_line_ = nullptr;
  QCPItemText* corner_text_ = nullptr;
  std::vector<bode::Point> points_;
};

}  // namespace velmax
