// SPDX-License-Identifier: GPL-3.0-or-later
// The readout logger beside the "实时测量" panel: the eight live readouts (channel voltages,
// load voltage and current, TVCC voltage and current, NTC resistance and temperature) plotted
// over time in a chart of their own, the ticked ones shown, the last hour kept in memory; and
// while "记录到文件" is ticked, one CSV line per status reply (local time, one column per
// readout, units in the header). It only listens to the status replies the engine polls
// anyway: nothing here adds traffic to the instrument.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>
#include <array>
#include <functional>

#include "qcustomplot.h"
#include "widgets/value_label.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QWidget;

namespace velmax {

class Dialogs;
struct DeviceStatus;

class ReadoutLogger : public QObject {
  Q_OBJECT

 public:
  static constexpr int kReadouts = 8;
  static constexpr qint64 kKeptMs = 3600 * 1000;  // one hour of readouts in memory
  // The chart keeps at most one reply in this time (the status poll may bring a hundred a
  // second; the file gets every one): an hour stays a few megabytes and quick to draw.
  static constexpr qint64 kChartSpacingMs = 100;
  static constexpr int kReplotMs = 500;  // the chart repaints at most this often
  using Readouts = std::array<float, kReadouts>;
  using Now = std::function<QDateTime()>;

  // Builds the panel under `parent`. `now` gives the local time of each reply (the system's
  // clock unless a test hands its own).
  ReadoutLogger(Dialogs& dialogs, QWidget* parent, Now now = {});
  ~ReadoutLogger() override;

  QGroupBox* Panel() const { return panel_; }    // GroupBoxReadoutLog
  QCustomPlot* Chart() const { return chart_; }  // ChartReadoutLog
  QCheckBox* PlotBox(int readout) const { return plot_boxes_[readout]; }
  QCheckBox* LogToFileBox() const { return log_to_file_; }  // CheckBoxLogToFile
  ValueLabel* FileLabel() const { return file_label_; }     // LabelLogFile

  // A status reply: its first eight readings, recorded at the time `now` gives.
  void ShowStatus(const DeviceStatus& state);
  void Record(const Readouts& readouts, const QDateTime& at);

  // The kept history of one readout: (seconds since the epoch, value) pairs, oldest first.
  int HistorySize() const;
  double OldestSeconds() const;
  double Value(int readout, int index) const;

  void LogToFileToggled();

  // The file's header and one line, without the line end.
  static QString CsvHeader();
  static QString CsvLine(const QDateTime& at, const Readouts& readouts);

 private:
  void StopLogging();
  void Replot();

  Dialogs& dialogs_;
  Now now_;
  QGroupBox* panel_ = nullptr;
  QCustomPlot* chart_ = nullptr;
  std::array<QCheckBox*, kReadouts> plot_boxes_{};
  QCheckBox* log_to_file_ = nullptr;
  ValueLabel* file_label_ = nullptr;
  std::array<QSharedPointer<QCPGraphDataContainer>, kReadouts> history_{};
  QFile log_file_;
  QTimer replot_timer_;
  bool chart_stale_ = false;
  qint64 newest_ms_ = 0;  // time of the newest point the chart keeps
};

}  // namespace velmax
