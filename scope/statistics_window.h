// SPDX-License-Identifier: GPL-3.0-or-later
// "统计": a tool window over the automatic measurements of every capture measured since the
// last reset, one row per channel and measurement, with its mean, minimum, maximum, standard
// deviation and count. "重置统计" starts again; the scope resets it too whenever the
// acquisition settings change, so that no statistic mixes captures of different settings.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <string>

#include "core/measurement_statistics.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace velmax {

class StatisticsWindow : public QObject {
  Q_OBJECT

 public:
  // The window is created hidden, as a tool window of `owner`.
  explicit StatisticsWindow(QWidget* owner);

  QWidget* Window() const { return window_; }          // FormStatistics
  QTableWidget* Table() const { return table_; }       // TableStatistics
  QPushButton* ResetButton() const { return reset_; }  // ButtonResetStatistics
  QLabel* CountLabel() const { return count_label_; }  // LabelStatisticsCount
  const MeasurementStatistics& Statistics() const { return statistics_; }

  // One measured capture: its channels (samples 0 for one not drawn) and their units.
  void Add(const ChannelMeasurements& ch1, const ChannelMeasurements& ch2,
           const std::string& ch1_unit, const std::string& ch2_unit);
  void Reset();
  void ShowWindow();

 private:
  void Refresh();

  QWidget* window_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* reset_ = nullptr;
  QLabel* count_label_ = nullptr;
  MeasurementStatistics statistics_;
  std::array<std::string, 2> units_{"V", "V"};
};

}  // namespace velmax
