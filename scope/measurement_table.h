// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic measurements under Chart1: one row per drawn channel (and the math trace when
// it is shown) with maximum, minimum, Vpp, mean, RMS, frequency, period, duty cycle, rise and
// fall time, pulse widths, overshoot and undershoot (core/measurements.h), computed on the whole
// capture or, once both time cursors are placed, on the samples between them; the caption
// above the table says which; "统计" beside it opens the statistics over many captures. Arithmetic
// only; nothing is sent to the instrument.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/measurements.h"
#include "platform/translation.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace velmax {

struct DrawnCapture;

class MeasurementTable : public QObject {
  Q_OBJECT

 public:
  explicit MeasurementTable(QWidget* parent);

  QGroupBox* Panel() const { return panel_; }                           // GroupBoxMeasurements
  QTableWidget* Table() const { return table_; }                        // TableMeasurements
  QLabel* RangeLabel() const { return range_label_; }                   // LabelMeasureRange
  QLabel* RateLabel() const { return rate_label_; }                     // LabelCaptureRate
  QPushButton* StatisticsButton() const { return statistics_button_; }  // ButtonStatistics

  // Time cursors T1 and T2 in microseconds, when both are placed.
  struct CursorTimes {
    double t1;
    double t2;
  };
  // The math trace of the capture: its samples (empty: not shown) and its unit.
  struct MathRow {
    const std::vector<float>* samples;
    std::string unit;
  };
  // Measures the capture (between the cursors when given) and shows the drawn channels, and
  // the math trace's row when it has samples.
  void Show(const DrawnCapture& capture, const std::optional<CursorTimes>& cursors,
            const MathRow& math = {nullptr, {}});

  // What the last Show measured, per channel (1, 2, kMathRow); samples is 0 for one not shown.
  static constexpr int kMathRow = 3;
  const ChannelMeasurements& Measured(int channel) const {
    return measured_[static_cast<std::size_t>(channel - 1)];
  }

  // The acquisition rate beside the range caption: captures per second, and the draws per
  // second when the display skips captures.
  void ShowRate(double captures_per_second, double draws_per_second);
  static QString RateText(double captures_per_second, double draws_per_second);

  static QString WholeCaptureText() { return T("测量范围：整个波形"); }
  static QString BetweenCursorsText() { return T("测量范围：T1与T2之间"); }

 private:
  QGroupBox* panel_ = nullptr;
  QLabel* range_label_ = nullptr;
  QLabel* rate_label_ = nullptr;
  QPushButton* statistics_button_ = nullptr;
  QTableWidget* table_ = nullptr;
  std::array<ChannelMeasurements, 3> measured_{};
};

}  // namespace velmax
