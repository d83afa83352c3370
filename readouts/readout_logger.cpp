// SPDX-License-Identifier: GPL-3.0-or-later
#include "readouts/readout_logger.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/capture_csv.h"
#include "core/file_check.h"
#include "link/device_state.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "widgets/named.h"

namespace velmax {
namespace {

// Keeps a rolling history of eight readouts for a chart and, on request, copies them to a CSV
// file. Record() takes each set of readings and feeds two independent paths: a thinned in-memory
// history that the graphs share, repainted through a single-shot timer, and the log file, thinned
// to the chosen rate by WriteLine(). The log box drives the file: ticking it picks a name, opens
// the file and writes the header, while unticking it, a write error or the size limit closes it.
// Whether the file is open is what decides if Record() logs, so the box has to be brought back in
// step whenever logging ends by itself.
struct ReadoutColumn {
  const char* caption;  // as the "实时测量" panel names it
  const char* box;      // object name of its plot box
  const char* csv;      // column of the log file, unit included
  QRgb colour;
};

// The position in this table is the readout's index everywhere: in the status reply's readings,
// the histories, the graphs, the plot boxes and the CSV columns. Reordering rows here without
// reordering the readings would put values under the wrong captions.
const ReadoutColumn kColumns[ReadoutLogger::kReadouts] = {
    {VX_TEXT("CH1电压"), "CheckBoxLogCH1_Volt", "ch1_V", qRgb(0, 170, 190)},
    {VX_TEXT("CH2电压"), "CheckBoxLogCH2_Volt", "ch2_V", qRgb(200, 160, 0)},
    {VX_TEXT("负载电压"), "CheckBoxLogLoad_Volt", "load_V", qRgb(200, 40, 40)},
    {VX_TEXT("负载电流"), "CheckBoxLogLoad_Curr", "load_mA", qRgb(40, 150, 40)},
    {VX_TEXT("TVCC电压"), "CheckBoxLogTVCC_Volt", "tvcc_V", qRgb(120, 60, 200)},
    {VX_TEXT("TVCC电流"), "CheckBoxLogTVCC_Curr", "tvcc_mA", qRgb(230, 110, 0)},
    {VX_TEXT("NTC电阻"), "CheckBoxLogNTC_Res", "ntc_kOhm", qRgb(150, 90, 30)},
    {VX_TEXT("NTC温度"), "CheckBoxLogNTC_Temp", "ntc_degC", qRgb(200, 0, 140)},
};

}  // namespace

ReadoutLogger::ReadoutLogger(Dialogs& dialogs, QWidget* parent)
    : QObject(parent), dialogs_(dialogs) {
  panel_ = Named(new QGroupBox(T("测量记录"), parent), "GroupBoxReadoutLog");
  chart_ = Named(new QCustomPlot(panel_), "ChartReadoutLog", panel_->title());
  chart_->setMinimumHeight(140);
  auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
  ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
  ticker->setDateTimeSpec(Qt::LocalTime);
  // This ticker reads axis keys as seconds since the epoch, which is why Record() divides its
  // milliseconds by 1000.
  chart_->xAxis->setTicker(ticker);
  chart_->xAxis->setTickLabelFont(QFont(chart_->font().family(), 7));
  chart_->yAxis->setTickLabelFont(QFont(chart_->font().family(), 7));
  chart_->setNoAntialiasingOnDrag(true);

  auto* boxes = new QGridLayout;
  boxes->setSpacing(2);
  for (int i = 0; i < kReadouts; ++i) {
    const ReadoutColumn& column = kColumns[i];
    history_[i] = QSharedPointer<QCPGraphDataContainer>::create();
    QCPGraph* graph = chart_->addGraph();
    graph->setName(T(column.caption));
    graph->setPen(QPen(QColor(column.colour)));
    // The graph shares this container instead of copying it, so points that Record() adds to or
    // removes from the history are in the graph at the next repaint.
    graph->setData(history_[i]);

    auto* box = Named(new QCheckBox(T(column.caption), panel_), column.box);
    box->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(column.colour).name()));
    // Set before the signal is connected: Replot() goes through all of plot_boxes_, which is still
    // partly null while this loop runs.
    box->setChecked(i < 2);  // the channel voltages to begin with
    graph->setVisible(box->isChecked());
    connect(box, &QCheckBox::toggled, this, [this, graph](bool on) {
      graph->setVisible(on);
      Replot();
    });
    plot_boxes_[i] = box;
    boxes->addWidget(box, i / 4, i % 4);
  }

  log_to_file_ = Named(new QCheckBox(T("记录到文件"), panel_), "CheckBoxLogToFile");
  connect(log_to_file_, &QCheckBox::toggled, this, &ReadoutLogger::LogToFileToggled);
  file_label_ = Named(new ValueLabel(T("记录文件"), QString(), panel_), "LabelLogFile");
  file_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* rate_label = new QLabel(T("每秒行数"), panel_);
  rate_box_ = Named(new QSpinBox(panel_), "SpinBoxLogRate", rate_label->text());
  // The lower bound of 1 matters beyond the display: Record() divides by this value.
  rate_box_->setRange(1, kMostLinesPerSecond);
  rate_label->setBuddy(rate_box_);
  auto* limit_label = new QLabel(T("文件上限（MB）"), panel_);
  limit_box_ = Named(new QSpinBox(panel_), "SpinBoxLogLimit", limit_label->text());
  limit_box_->setRange(1, kLargestFileMb);
  limit_label->setBuddy(limit_box_);
  connect(limit_box_, &QSpinBox::valueChanged, this, &ReadoutLogger::LimitChanged);
  // Runs after both ranges are set, since a spin box clamps what it is given to its current range.
  ApplySettings(ReadoutLogSettings{});

  auto* file_row = new QHBoxLayout;
  file_row->addWidget(log_to_file_);
  file_row->addWidget(file_label_, 1);
  auto* rate_row = new QHBoxLayout;
  rate_row->addWidget(rate_label);
  rate_row->addWidget(rate_box_);
  rate_row->addWidget(limit_label);
  rate_row->addWidget(limit_box_);
  rate_row->addStretch(1);
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(4, 2, 4, 2);
  column->setSpacing(2);
  column->addWidget(chart_, 1);
  column->addLayout(boxes);
  column->addLayout(file_row);
  column->addLayout(rate_row);

  // Started by a new point only: nothing ticks while no readouts come.
  replot_timer_.setObjectName(QStringLiteral("TimerReadoutLog"));
  replot_timer_.setSingleShot(true);
  replot_timer_.setInterval(kReplotMs);
  connect(&replot_timer_, &QTimer::timeout, this, [this] {
    // Ticking a plot box repaints at once and clears the flag, so a timer already running then
    // finds nothing left to draw.
    if (chart_stale_) Replot();
  });
}

ReadoutLogger::~ReadoutLogger() { StopLogging(); }

void ReadoutLogger::ShowStatus(const DeviceStatus& state, qint64 ms_since_epoch) {
  Readouts readouts{};
  for (int i = 0; i < kReadouts; ++i) readouts[i] = state.Readings[i];
  Record(readouts, ms_since_epoch);
}

// Feeds the chart and the file from the same reading, each with its own spacing and its own last
// time, so a reply too early for one can still go to the other. With replies every 10 ms and 50
// lines a second, the chart takes one reply in ten and the file one in two.
void ReadoutLogger::Record(const Readouts& readouts, qint64 ms) {
  const double seconds = static_cast<double>(ms) / 1000.0;
  const double oldest_kept = static_cast<double>(ms - kKeptMs) / 1000.0;
  if (!history_[0]->isEmpty() && ms < newest_ms_) {
    // The clock was set back: the old points would sit in the future of the new ones.
    for (auto& history : history_) history->clear();
  }
  // The first point after the start, or after the history was cleared above, is taken without
  // waiting for the spacing.
  if (history_[0]->isEmpty() || ms - newest_ms_ >= kChartSpacingMs) {
    newest_ms_ = ms;
    for (int i = 0; i < kReadouts; ++i) {
      history_[i]->add(QCPGraphData(seconds, readouts[i]));
      // Trimming as points are added bounds each history to about 36,000 points: one hour at one
      // point per 100 ms.
      history_[i]->removeBefore(oldest_kept);
    }
    chart_stale_ = true;
    // A running timer is left alone. Restarting it on each point would push the repaint back again
    // and again, as points come every 100 ms and the timer takes 500 ms.
    if (!replot_timer_.isActive()) replot_timer_.start();
  }

  // At the rate chosen: a reply sooner than one period after the last line is not written,
  // so that each line holds the newest reading of its moment.
  if (log_file_.isOpen() &&
      (!logged_any_ || ms < logged_ms_ || ms - logged_ms_ >= 1000 / rate_box_->value())) {
    WriteLine(ms, readouts);
  }
}

// Writes either the reading or, when the reading would leave no room for the closing line, the
// closing line in its place. With a limit of 1000 bytes, a 90-byte line and a 50-byte closing
// line, a file of 860 bytes still takes the reading (exactly 1000), while one of 861 bytes is
// ended.
void ReadoutLogger::WriteLine(qint64 ms_since_epoch, const Readouts& readouts) {
  logged_any_ = true;
  logged_ms_ = ms_since_epoch;
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms_since_epoch, Qt::LocalTime);
  const QByteArray line = (CsvLine(at, readouts) + '\n').toUtf8();
  const QByteArray last = (LimitLine(limit_bytes_) + '\n').toUtf8();
  // The file's last line says why it ends; it always fits within the bound.
  const bool full = log_file_.size() + line.size() + last.size() > limit_bytes_;
  const QByteArray& written = full ? last : line;
  // Flushing each line brings a full disk or a lost drive to light here, at the line that failed,
  // and not at some later one.
  if (log_file_.write(written) != written.size() || !log_file_.flush()) {
    // Copied before the file is closed, because closing clears the error text.
    const QString reason = log_file_.errorString();
    // Closed before the message is shown, so a reply handled while the dialog is up finds no open
    // file and cannot fail a second time.
    StopLogging();
    log_to_file_->setChecked(false);
    dialogs_.ShowMessage(panel_->window(), T("记录文件写入失败：%1").arg(reason));
    return;
  }
  if (full) {
    StopLogging();
    // The file is closed already, so the box is only brought in step, without running
    // LogToFileToggled().
    const QSignalBlocker quiet(log_to_file_);
    log_to_file_->setChecked(false);
    file_label_->SetValue(log_file_.fileName() + T("（已达文件上限，记录已停止）"));
  }
}

void ReadoutLogger::LimitChanged(int megabytes) {
  // Megabytes are decimal here: 100 gives 100,000,000 bytes. The cast comes first because the
  // largest choice, 100000, gives 100,000,000,000, too large for a 32-bit int.
  limit_bytes_ = static_cast<qint64>(megabytes) * 1000 * 1000;
}

void ReadoutLogger::ApplySettings(const ReadoutLogSettings& settings) {
  rate_box_->setValue(settings.lines_per_second);
  limit_box_->setValue(settings.file_limit_mb);
  // Called directly because the spin box sends no signal when the value it is given equals the one
  // it holds, and limit_bytes_ would then keep its old value.
  LimitChanged(limit_box_->value());
}

ReadoutLogSettings ReadoutLogger::Settings() const {
  return {rate_box_->value(), limit_box_->value()};
}

QString ReadoutLogger::LimitLine(qint64 bytes) {
  return T("# 文件已达上限 %1 字节，记录停止").arg(bytes);
}

// Record() adds to all the histories together and trims them by the same time, so the first one
// speaks for the length and the times of all.
int ReadoutLogger::HistorySize() const { return history_[0]->size(); }

double ReadoutLogger::OldestSeconds() const {
  return history_[0]->isEmpty() ? 0.0 : history_[0]->constBegin()->key;
}

// Neither argument is checked: readout must be below kReadouts and index below HistorySize().
double ReadoutLogger::Value(int readout, int index) const {
  return (history_[readout]->constBegin() + index)->value;
}

// Runs on each change of the box. Ticking it ends either with an open file whose header is
// written, or with the box unticked again and the file closed.
void ReadoutLogger::LogToFileToggled() {
  if (!log_to_file_->isChecked()) {
    StopLogging();
    return;
  }
  if (log_file_.isOpen()) return;
  const QString name = dialogs_.SaveFileName(panel_->window(), QStringLiteral("*.csv"));
  QString reason;
  if (!name.isEmpty()) {
    // A name without an extension gets one: "run1" becomes "run1.csv", while "run1.txt" stays as
    // it is.
    log_file_.setFileName(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".csv")
                                                             : name);
    const QByteArray header = (CsvHeader() + '\n').toUtf8();
    // A pipe or a device there would block this thread in open() until a reader came.
    const std::string refused =
        UnwritableFileReason(QFile::encodeName(log_file_.fileName()).toStdString());
    if (!refused.empty()) {
      reason = log_file_.fileName() + T("：") + QString::fromStdString(refused);
    } else if (!log_file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      reason = log_file_.errorString();
    } else if (log_file_.write(header) != header.size() || !log_file_.flush()) {
      reason = log_file_.errorString();
      // The file must not stay open after a failed header: the next tick would return early at the
      // isOpen() test, and Record() would go on writing to it.
      StopLogging();
    }
    // Lets the first reply go into the new file at once, whatever the time of the last line in the
    // previous one.
    logged_any_ = false;
  }
  if (name.isEmpty() || !reason.isEmpty()) {
    // Cancelled or refused: the box goes back to unticked without asking again.
    const QSignalBlocker quiet(log_to_file_);
    log_to_file_->setChecked(false);
    if (!reason.isEmpty())
      dialogs_.ShowWarning(panel_->window(), T("记录文件打开失败：%1").arg(reason));
    return;
  }
  file_label_->SetValue(log_file_.fileName());
}

void ReadoutLogger::StopLogging() {
  if (log_file_.isOpen()) log_file_.close();
}

// Fits both axes to the ticked readouts that hold data, then asks for a repaint. With none ticked
// or no data yet, the axes stay where they are.
void ReadoutLogger::Replot() {
  chart_stale_ = false;
  bool any = false;
  QCPRange keys;
  QCPRange values;
  for (int i = 0; i < kReadouts; ++i) {
    if (!plot_boxes_[i]->isChecked() || history_[i]->isEmpty()) continue;
    bool found = false;
    const QCPRange k = history_[i]->keyRange(found);
    if (!found) continue;
    const QCPRange v = history_[i]->valueRange(found);
    if (!found) continue;
    if (!any) {
      keys = k;
      values = v;
      any = true;
    } else {
      keys.expand(k);
      values.expand(v);
    }
  }
  if (any) {
    // A single point has no width and a constant reading no height, so each is widened by 1 on
    // both sides. A steady 3.3 gives 2.3 to 4.3, and the 5 % margin below makes that 2.2 to 4.4.
    if (keys.size() <= 0) keys = QCPRange(keys.lower - 1, keys.upper + 1);
    if (values.size() <= 0) values = QCPRange(values.lower - 1, values.upper + 1);
    const double margin = values.size() * 0.05;
    chart_->xAxis->setRange(keys);
    chart_->yAxis->setRange(values.lower - margin, values.upper + margin);
  }
  // A queued replot waits for the event loop, so several requests in one pass are painted once.
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

QString ReadoutLogger::CsvHeader() {
  QString header = QStringLiteral("local_time");
  // Same table and order as the values in CsvLine(), which keeps each header over its own column:
  // "local_time,ch1_V,ch2_V,load_V" and so on.
  for (const ReadoutColumn& column : kColumns) header += ',' + QLatin1String(column.csv);
  return header;
}

QString ReadoutLogger::CsvLine(const QDateTime& at, const Readouts& readouts) {
  QString line = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  for (float value : readouts) line += ',' + QString::fromStdString(FloatText(value));
  return line;
}

}  // namespace velmax
