// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic measurements under Chart1: one row per drawn channel with maximum, minimum,
// Vpp, mean, RMS, frequency, period and duty cycle (link/measurements.h), computed on the whole
// capture or, once both time cursors are placed, on the samples between them; the caption
// above the table says which. Arithmetic only; nothing is sent to the instrument.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <optional>

#include "core/measurements.h"
#include "platform/translation.h"

class QGroupBox;
class QLabel;
class QTableWidget;
class QWidget;

namespace velmax {

struct DrawnCapture;

class MeasurementTable : public QObject {
  Q_OBJECT

 public:
  explicit MeasurementTable(QWidget* parent);

  QGroupBox* Panel() const { return panel_; }          // GroupBoxMeasurements
  QTableWidget* Table() const { return table_; }       // TableMeasurements
  QLabel* RangeLabel() const { return range_label_; }  // LabelMeasureRange

  // Time cursors T1 and T2 in microseconds, when both are placed.
  struct CursorTimes {
    double t1;
    double t2;
  };
  // Measures the capture (between the cursors when given) and shows the drawn channels.
  void Show(const DrawnCapture& capture, const std::optional<CursorTimes>& cursors);

  // What the last Show measured, per channel (1, 2); Samples is 0 for an undrawn one.
  const ChannelMeasurements& Measured(int channel) const { return measured_[channel == 2]; }

  static QString WholeCaptureText() { return T("测量范围：整个波形"); }
  static QString BetweenCursorsText() { return T("测量范围：T1与T2之间"); }

 private:
  QGroupBox* panel_ = nullptr;
  QLabel* range_label_ = nullptr;
  QTableWidget* table_ = nullptr;
  std::array<ChannelMeasurements, 2> measured_{};
};

}  // namespace velmax
