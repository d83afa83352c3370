// SPDX-License-Identifier: GPL-3.0-or-later
// The XY view of the "示波器" tab: ChartXY draws CH1 (across) against CH2 (up), sample by
// sample, each axis over its channel's range; "等比例" gives both axes the same volts per
// pixel, so a circle stays round. Captures longer than kMaxPoints are drawn with every k-th
// sample. Nothing is sent to the instrument.
#pragma once

#include <QObject>
#include <cstddef>

class QCheckBox;
class QCPCurve;
class QCustomPlot;
class QWidget;

namespace velmax {

struct DrawnCapture;

class XyView : public QObject {
  Q_OBJECT

 public:
  static constexpr std::size_t kMaxPoints = 32768;

  explicit XyView(QWidget* parent);

  QWidget* Panel() const { return panel_; }            // ScopeXYPanel
  QCustomPlot& Chart() const { return *chart_; }       // ChartXY
  QCheckBox* EqualScaleBox() const { return equal_; }  // CheckBoxXYEqualScale
  int PointCount() const;

  // A capture was drawn: both channels, when both were, against each other; `ch1_full_scale`
  // and `ch2_full_scale` are the halves of the channels' ranges.
  void Show(const DrawnCapture& capture, double ch1_full_scale, double ch2_full_scale);
  void SetActive(bool active) { active_ = active; }
  bool Active() const { return active_; }

  bool EqualScales() const;
  void SetEqualScales(bool equal);

 private:
  void PlaceAxes();

  QWidget* panel_ = nullptr;
  QCustomPlot* chart_ = nullptr;
  QCPCurve* curve_ = nullptr;
  QCheckBox* equal_ = nullptr;
  double ch1_full_scale_ = 14.0;
  double ch2_full_scale_ = 14.0;
  bool active_ = false;
};

}  // namespace velmax
