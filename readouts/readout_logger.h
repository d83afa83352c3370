// SPDX-License-Identifier: GPL-3.0-or-later
// The readout logger beside the "实时测量" panel: the eight live readouts (channel voltages,
// load voltage and current, TVCC voltage and current, NTC resistance and temperature) plotted
// over time in a chart of their own, the ticked ones shown, the last hour kept in memory; and
// while "记录到文件" is ticked, CSV lines at the rate the user chose (local time, one column per
// readout, units in the header; each line the newest reading), up to a size at which the file
// ends with a line saying so and logging stops. It only listens to the status replies the engine
// polls anyway: nothing here adds traffic to the instrument.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>
#include <array>

#include "qcustomplot.h"
#include "widgets/value_label.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace velmax {

class Dialogs;
struct DeviceStatus;

// The log file's rate and bound, kept in app.ini ([ReadoutLog]).
struct ReadoutLogSettings {
  int lines_per_second = 10;
  int file_limit_mb = 100;
};

class ReadoutLogger : public QObject {
  Q_OBJECT

 public:
  static constexpr int kReadouts = 8;
  static constexpr qint64 kKeptMs = 3600 * 1000;  // one hour of readouts in memory
  // The chart keeps at most one reply in this time (the status poll may bring a hundred a
  // second; the file gets every one): an hour stays a few megabytes and quick to draw.
  static constexpr qint64 kChartSpacingMs = 100;
  static constexpr int kReplotMs = 500;  // the chart repaints at most this often
  static constexpr int kMostLinesPerSecond = 100;
  static constexpr int kLargestFileMb = 100000;
  using Readouts = std::array<float, kReadouts>;

  // Builds the panel under `parent`.
  ReadoutLogger(Dialogs& dialogs, QWidget* parent);
  ~ReadoutLogger() override;

  QGroupBox* Panel() const { return panel_; }    // GroupBoxReadoutLog
  QCustomPlot* Chart() const { return chart_; }  // ChartReadoutLog
  QCheckBox* PlotBox(int readout) const { return plot_boxes_[readout]; }
  QCheckBox* LogToFileBox() const { return log_to_file_; }  // CheckBoxLogToFile
  QSpinBox* RateBox() const { return rate_box_; }           // SpinBoxLogRate
  QSpinBox* LimitBox() const { return limit_box_; }         // SpinBoxLogLimit

  void ApplySettings(const ReadoutLogSettings& settings);
  ReadoutLogSettings Settings() const;
  // The size in bytes at which the log file ends: the box's megabytes unless a test sets a
  // smaller one.
  void SetFileLimitBytes(qint64 bytes) { limit_bytes_ = bytes; }
  ValueLabel* FileLabel() const { return file_label_; }  // LabelLogFile

  // A status reply: its first eight readings, recorded at the moment it came (milliseconds
  // since the epoch). Only a line written to the file turns it into local time.
  void ShowStatus(const DeviceStatus& state, qint64 ms_since_epoch);
  void Record(const Readouts& readouts, qint64 ms_since_epoch);

  // The kept history of one readout: (seconds since the epoch, value) pairs, oldest first.
  int HistorySize() const;
  double OldestSeconds() const;
  double Value(int readout, int index) const;

  void LogToFileToggled();

  // The file's header and one line, without the line end; the last line of a file that
  // reached its bound.
  static QString CsvHeader();
  static QString CsvLine(const QDateTime& at, const Readouts& readouts);
  static QString LimitLine(qint64 bytes);

 private:
  void StopLogging();
  void Replot();
  void WriteLine(qint64 ms_since_epoch, const Readouts& readouts);
  void LimitChanged(int megabytes);

  Dialogs& dialogs_;
  QGroupBox* panel_ = nullptr;
  QCustomPlot* chart_ = nullptr;
  std::array<QCheckBox*, kReadouts> plot_boxes_{};
  QCheckBox* log_to_file_ = nullptr;
  QSpinBox* rate_box_ = nullptr;
  QSpinBox* limit_box_ = nullptr;
  qint64 limit_bytes_ = 0;
  qint64 logged_ms_ = 0;     // time of the last line written
  bool logged_any_ = false;  // a line was written since the file was opened
  ValueLabel* file_label_ = nullptr;
  std::array<QSharedPointer<QCPGraphDataContainer>, kReadouts> history_{};
  QFile log_file_;
  QTimer replot_timer_;
  bool chart_stale_ = false;
  qint64 newest_ms_ = 0;  // time of the newest point the chart keeps
};

}  // namespace velmax
