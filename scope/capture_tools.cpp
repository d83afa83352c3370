// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/capture_tools.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "core/capture.h"
#include "core/file_check.h"
#include "core/recording_file.h"
#include "core/scope_tables.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "scope/capture_recording.h"
#include "scope/opened_recording.h"
#include "scope/scope_module.h"
#include "scope/scope_views.h"
#include "widgets/named.h"

namespace velmax {

// Ties export, table, statistics and views to one kept capture, export_->Last(). A capture from
// the instrument comes in through CaptureShown, is kept, and reaches Remeasure by the MathChanged
// signal of the views. A file comes in through OpenCapture, which checks and reads it; its
// captures are drawn and kept by ShowOpenedCapture, for a recording by way of the callbacks given
// to opened_, and that calls Remeasure directly. Only CaptureShown sets counting_capture_, so
// files and moved cursors change the table but not the statistics.
CaptureTools::CaptureTools(Dialogs& dialogs, ScopeModule& scope, QWidget* parent)
    : QObject(parent), dialogs_(dialogs), scope_(scope) {
  export_ = new CaptureExport(dialogs, scope.Chart1(), scope.WaveCH1(), scope.WaveCH2(),
                              scope.Display().Panel());
  scope.Display().AddDisplayButton(export_->ExportDataButton());
  scope.Display().AddDisplayButton(export_->SaveImageButton());
  recording_ =
      new CaptureRecording(scope.Engine(), dialogs, scope.Acquisition(), scope.Display().Panel());
  // "开始录制" and its limits' "…" on one row.
  auto* record_row = Named(new QWidget(scope.Display().Panel()), "PanelRecordButtons");
  auto* record_layout = new QHBoxLayout(record_row);
  record_layout->setContentsMargins(0, 0, 0, 0);
  record_layout->setSpacing(3);
  record_layout->addWidget(recording_->Button(), 1);
  record_layout->addWidget(recording_->LimitsButton());
  scope.Display().AddDisplayButton(record_row);
  scope.ChartColumn().addWidget(recording_->ProgressLabel());
  // The table and the views must both exist before MathChanged is connected, since Remeasure uses
  // them.
  table_ = new MeasurementTable(parent);
  views_ = new ScopeViews(dialogs, scope, export_->Last(), scope.ChartPanel());
  // The views' bar between the cursor panel and the charts.
  scope.ChartColumn().insertWidget(1, views_->Bar());
  connect(views_, &ScopeViews::MathChanged, this, &CaptureTools::Remeasure);
  opened_ = new OpenedRecording(
      [this](const CaptureFile& capture, const QString& note, bool first) {
        // Every row of a recording has the same ranges: the axes are placed once, so that a
        // height the user set stays while the captures are walked.
        if (first) PlaceOpenedAxes(capture.info);
        ShowOpenedCapture(capture);
        scope_.Chart1().SetNote(note);
      },
      [this](const QString& reason) { RefuseFile(QFileInfo(opened_name_).fileName(), reason); },
      views_->Bar());
  views_->AddToViewRow(opened_->Bar());
  // The picture's legend names the math trace and the cursors' readings too.
  export_->SetLegendExtras([this](std::vector<ChartView::LegendEntry>& series, QStringList& lines) {
    ChartView& chart = scope_.Chart1();
    // The index is negative while there is no math trace, so it is tested before the chart is
    // asked about it.
    if (views_->MathSeries() >= 0 && chart.SeriesVisible(views_->MathSeries())) {
      series.push_back(
          {views_->MathSeries(),
           QStringLiteral("MATH (%1)").arg(QString::fromStdString(views_->MathUnitText()))});
    }
    lines << scope_.Cursors().Readings();
  });

  connect(&scope, &ScopeModule::CaptureShown, this, &CaptureTools::CaptureShown);
  connect(&scope, &ScopeModule::RateChanged, table_, &MeasurementTable::ShowRate);
  connect(&scope.Cursors(), &CursorPanel::CursorsFixed, this, &CaptureTools::Remeasure);
  statistics_ = new StatisticsWindow(scope.Chart1().window());
  connect(table_->StatisticsButton(), &QPushButton::clicked, statistics_,
          &StatisticsWindow::ShowWindow);
}

namespace {

// Compares field by field, with exact equality for the trigger level too. A field added to
// AcquisitionSettings has to be added here as well, or a change of it will not restart the
// statistics.
bool SameAcquisition(const scope::AcquisitionSettings& a, const scope::AcquisitionSettings& b) {
  return a.measuring_mode == b.measuring_mode && a.ch1_range == b.ch1_range &&
         a.ch2_range == b.ch2_range && a.rate_index == b.rate_index &&
         a.depth_index == b.depth_index && a.trigger_level == b.trigger_level &&
         a.trigger_position == b.trigger_position && a.trigger_mode == b.trigger_mode &&
         a.trigger_channel == b.trigger_channel && a.trigger_edge == b.trigger_edge &&
         a.ch1_enabled == b.ch1_enabled && a.ch2_enabled == b.ch2_enabled;
}

}  // namespace

// The key holds more than Settings(): current range, couplings and probe factors also change what
// the measured values mean. Before the first capture there is no key, which counts as different
// and resets. The values come from the panel at the time the capture is shown.
void CaptureTools::ResetStatisticsOnNewSettings() {
  const AcquisitionPanel& acquisition = scope_.Acquisition();
  const AcquisitionKey now{acquisition.Settings(), acquisition.CurrentRangeIndex(),
                           acquisition.Coupling(1), acquisition.Coupling(2),
                           acquisition.AppliedProbes()};
  const bool same = statistics_settings_ &&
                    SameAcquisition(statistics_settings_->settings, now.settings) &&
                    statistics_settings_->current_range == now.current_range &&
                    statistics_settings_->ch1_coupling == now.ch1_coupling &&
                    statistics_settings_->ch2_coupling == now.ch2_coupling &&
                    statistics_settings_->probes == now.probes;
  if (!same) statistics_->Reset();
  statistics_settings_ = now;
}

QWidget* CaptureTools::TablePanel() const { return table_->Panel(); }

// One placed cursor is not enough. The times are passed on as T1 and T2 stand, without sorting
// them.
std::optional<MeasurementTable::CursorTimes> CaptureTools::CursorWindow() const {
  const CursorPanel& cursors = scope_.Cursors();
  if (!cursors.Placed(CursorPanel::kT1) || !cursors.Placed(CursorPanel::kT2)) return std::nullopt;
  return MeasurementTable::CursorTimes{cursors.State().T1, cursors.State().T2};
}

void CaptureTools::CaptureShown(const Capture& capture, std::uint32_t count, int rate_index,
                                bool ch1, bool ch2) {
  opened_->Close();  // the chart shows the instrument again
  const AcquisitionPanel& acquisition = scope_.Acquisition();
  const scope::AcquisitionSettings settings = acquisition.Settings();
  CaptureCsvInfo info;
  info.sample_rate_index = rate_index;
  info.sample_count = count;
  info.ch1_range_index = settings.ch1_range;
  info.ch2_range_index = settings.ch2_range;
  info.measuring_mode = settings.measuring_mode;
  info.current_range_index = acquisition.CurrentRangeIndex();
  const ProbeFactors probes = acquisition.AppliedProbes();  // the capture comes scaled by them
  info.ch1_probe = probes.ch1;
  info.ch2_probe = probes.ch2;
  // A channel that was not shown is passed as null, so that it is kept as missing and not as old
  // samples.
  export_->KeepCapture(info, ch1 ? capture.ch1.data() : nullptr,
                       ch2 ? capture.ch2.data() : nullptr);
  // Has to come before views_->Show(), which leads to the statistics' Add: the first capture with
  // new settings then becomes the first one of the new statistics.
  ResetStatisticsOnNewSettings();
  // Remeasure clears the flag once it has counted, so a second MathChanged during Show() does not
  // count the capture twice. It is cleared again below in case nothing was measured, or a later
  // cursor move would be counted.
  counting_capture_ = true;
  views_->Show();  // measures again once the math trace follows
  counting_capture_ = false;
}

namespace {

// A recording by its name or by the signature HDF5 puts at the start of the file.
bool IsRecordingFile(const QString& name) {
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix == QLatin1String("h5") || suffix == QLatin1String("hdf5")) return true;
  QFile file(name);
  // A file that cannot be opened is not called a recording; OpenCapture then opens it itself and
  // reports the error.
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Finds a recording saved under another suffix. A file shorter than 8 bytes never compares
  // equal.
  return file.read(8) == QByteArray("\x89HDF\r\n\x1a\n", 8);
}

}  // namespace

void CaptureTools::RefuseFile(const QString& shown, const QString& reason) {
  // Both texts go into one arg() call, which replaces in a single pass: with two chained calls, a
  // file named "a%2.csv" would have the reason put into its name.
  dialogs_.ShowWarning(scope_.Chart1().window(), T("无法打开波形文件 %1：%2").arg(shown, reason));
}

void CaptureTools::OpenCapture() {
  const QString name =
      dialogs_.OpenFileName(scope_.Chart1().window(), QStringLiteral("*.csv *.h5"));
  if (name.isEmpty()) return;
  const QString shown = QFileInfo(name).fileName();
  // The type first: a pipe or a device would block the window in open().
  if (const std::string reason = UnreadableFileReason(QFile::encodeName(name).toStdString());
      !reason.empty()) {
    RefuseFile(shown, QString::fromStdString(reason));
    return;
  }
  if (IsRecordingFile(name)) {
    OpenRecording(name, shown);
    return;
  }
  QFile source(name);
  if (!source.open(QIODevice::ReadOnly)) {
    RefuseFile(shown, source.errorString());
    return;
  }
  // One byte more than a capture file may hold tells a larger file apart without reading it.
  const QByteArray bytes = source.read(static_cast<qint64>(kMaxCaptureFileBytes) + 1);
  CaptureFile file;
  const std::string wrong = ReadCaptureFile(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), file);
  if (!wrong.empty()) {
    RefuseFile(shown, QString::fromStdString(wrong));
    return;
  }
  // Only now that the file has been read in full is an open recording closed, so a refused file
  // leaves the chart as it was.
  opened_->Close();
  ShowOpened(file);
  scope_.Chart1().SetNote(T("波形文件 %1（未读取仪器）").arg(shown));
}

void CaptureTools::OpenRecording(const QString& name, const QString& shown) {
  std::string error;
  auto reader = RecordingReader::Open(QFile::encodeName(name).toStdString(), &error);
  if (!reader) {
    RefuseFile(shown, QString::fromStdString(error));
    return;
  }
  if (reader->Count() == 0) {
    RefuseFile(shown, T("录制文件中没有完整的采集"));
    return;
  }
  // The name is set before Open because the refusal callback builds its message from opened_name_.
  // If b.h5 fails while a.h5 was open, the message names b.h5 and the member then goes back to
  // a.h5.
  const QString before = opened_name_;
  opened_name_ = name;
  if (!opened_->Open(std::move(reader), shown)) opened_name_ = before;
}

// In voltage mode both range indexes must lie within kFullScale, as they index it directly. A
// range with full scale 5 and a probe factor of 10 gives an axis for 50.
void CaptureTools::PlaceOpenedAxes(const CaptureCsvInfo& info) {
  WaveDisplay& display = scope_.Display();
  if (info.measuring_mode == scope::kHighSideCurrentMode) {
    display.ShowCurrentModeAxes(info.current_range_index, info.ch2_probe);
  } else {
    // The file's values are at its probes' tips: so are the axes.
    display.ShowVoltageModeAxes(
        scope::kFullScale[static_cast<std::size_t>(info.ch1_range_index)] * info.ch1_probe,
        scope::kFullScale[static_cast<std::size_t>(info.ch2_range_index)] * info.ch2_probe);
  }
}

// For a single file. Recordings call the two steps separately, as their axes are placed only for
// the first capture.
void CaptureTools::ShowOpened(const CaptureFile& file) {
  PlaceOpenedAxes(file.info);
  ShowOpenedCapture(file);
}

void CaptureTools::ShowOpenedCapture(const CaptureFile& file) {
  WaveDisplay& display = scope_.Display();
  const CaptureCsvInfo& info = file.info;
  // A channel the file lacks is emptied, so that no trace of another capture stays beside it.
  const CaptureCsvChannels channels = file.Channels();
  display.DrawChannel(1, channels.ch1, channels.ch1 ? info.sample_count : 0,
                      info.sample_rate_index);
  display.DrawChannel(2, channels.ch2, channels.ch2 ? info.sample_count : 0,
                      info.sample_rate_index);
  // Kept before Remeasure, which measures export_->Last() and not the file passed in.
  export_->KeepOpened(file);
  Remeasure();
}

void CaptureTools::Remeasure() {
  // A cursor can be moved before there is any capture to measure.
  if (export_->Last().Empty()) return;
  table_->Show(export_->Last(), CursorWindow(), {&views_->MathSamples(), views_->MathUnitText()});
  if (counting_capture_) {
    const DrawnCapture& last = export_->Last();
    // Follows table_->Show(), whose results for the two channels are what is added.
    statistics_->Add(table_->Measured(1), table_->Measured(2), last.Unit(1), last.Unit(2));
    counting_capture_ = false;
  }
}

}  // namespace velmax
