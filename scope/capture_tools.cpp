// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/capture_tools.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>

#include "core/capture.h"
#include "core/file_check.h"
#include "core/scope_tables.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "scope/capture_recording.h"
#include "scope/scope_module.h"
#include "scope/scope_views.h"

namespace velmax {

CaptureTools::CaptureTools(Dialogs& dialogs, ScopeModule& scope, QWidget* parent)
    : QObject(parent), dialogs_(dialogs), scope_(scope) {
  export_ = new CaptureExport(dialogs, scope.Chart1(), scope.WaveCH1(), scope.WaveCH2(),
                              scope.Display().Panel());
  scope.Display().AddDisplayButton(export_->ExportDataButton());
  scope.Display().AddDisplayButton(export_->SaveImageButton());
  recording_ =
      new CaptureRecording(scope.Engine(), dialogs, scope.Acquisition(), scope.Display().Panel());
  scope.Display().AddDisplayButton(recording_->Button());
  scope.ChartColumn().addWidget(recording_->ProgressLabel());
  table_ = new MeasurementTable(parent);
  views_ = new ScopeViews(dialogs, scope, export_->Last(), scope.ChartPanel());
  // The views' bar between the cursor panel and the charts.
  scope.ChartColumn().insertWidget(1, views_->Bar());
  connect(views_, &ScopeViews::MathChanged, this, &CaptureTools::Remeasure);
  // The picture's legend names the math trace and the cursors' readings too.
  export_->SetLegendExtras([this](std::vector<ChartView::LegendEntry>& series, QStringList& lines) {
    ChartView& chart = scope_.Chart1();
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

bool SameAcquisition(const scope::AcquisitionSettings& a, const scope::AcquisitionSettings& b) {
  return a.measuring_mode == b.measuring_mode && a.ch1_range == b.ch1_range &&
         a.ch2_range == b.ch2_range && a.rate_index == b.rate_index &&
         a.depth_index == b.depth_index && a.trigger_level == b.trigger_level &&
         a.trigger_position == b.trigger_position && a.trigger_mode == b.trigger_mode &&
         a.trigger_channel == b.trigger_channel && a.trigger_edge == b.trigger_edge &&
         a.ch1_enabled == b.ch1_enabled && a.ch2_enabled == b.ch2_enabled;
}

}  // namespace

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

std::optional<MeasurementTable::CursorTimes> CaptureTools::CursorWindow() const {
  const CursorPanel& cursors = scope_.Cursors();
  if (!cursors.Placed(CursorPanel::kT1) || !cursors.Placed(CursorPanel::kT2)) return std::nullopt;
  return MeasurementTable::CursorTimes{cursors.State().T1, cursors.State().T2};
}

void CaptureTools::CaptureShown(const Capture& capture, std::uint32_t count, int rate_index,
                                bool ch1, bool ch2) {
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
  export_->KeepCapture(info, ch1 ? capture.ch1.data() : nullptr,
                       ch2 ? capture.ch2.data() : nullptr);
  ResetStatisticsOnNewSettings();
  counting_capture_ = true;
  views_->Show();  // measures again once the math trace follows
  counting_capture_ = false;
}

void CaptureTools::OpenCapture() {
  QWidget* owner = scope_.Chart1().window();
  const QString name = dialogs_.OpenFileName(owner, QStringLiteral("*.csv"));
  if (name.isEmpty()) return;
  const QString shown = QFileInfo(name).fileName();
  if (const std::string reason = UnreadableFileReason(QFile::encodeName(name).toStdString());
      !reason.empty()) {
    dialogs_.ShowWarning(owner,
                         T("无法打开波形文件 %1：%2").arg(shown, QString::fromStdString(reason)));
    return;
  }
  QFile source(name);
  if (!source.open(QIODevice::ReadOnly)) {
    dialogs_.ShowWarning(owner, T("无法打开波形文件 %1：%2").arg(shown, source.errorString()));
    return;
  }
  // One byte more than a capture file may hold tells a larger file apart without reading it.
  const QByteArray bytes = source.read(static_cast<qint64>(kMaxCaptureFileBytes) + 1);
  CaptureFile file;
  const std::string wrong = ReadCaptureFile(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), file);
  if (!wrong.empty()) {
    dialogs_.ShowWarning(owner,
                         T("无法打开波形文件 %1：%2").arg(shown, QString::fromStdString(wrong)));
    return;
  }
  ShowOpened(file);
  scope_.Chart1().SetNote(T("波形文件 %1（未读取仪器）").arg(shown));
}

void CaptureTools::ShowOpened(const CaptureFile& file) {
  WaveDisplay& display = scope_.Display();
  const CaptureCsvInfo& info = file.info;
  if (info.measuring_mode == scope::kHighSideCurrentMode) {
    display.ShowCurrentModeAxes(info.current_range_index, info.ch2_probe);
  } else {
    // The file's values are at its probes' tips: so are the axes.
    display.ShowVoltageModeAxes(
        scope::kFullScale[static_cast<std::size_t>(info.ch1_range_index)] * info.ch1_probe,
        scope::kFullScale[static_cast<std::size_t>(info.ch2_range_index)] * info.ch2_probe);
  }
  // A channel the file lacks is emptied, so that no trace of another capture stays beside it.
  const CaptureCsvChannels channels = file.Channels();
  display.DrawChannel(1, channels.ch1, channels.ch1 ? info.sample_count : 0,
                      info.sample_rate_index);
  display.DrawChannel(2, channels.ch2, channels.ch2 ? info.sample_count : 0,
                      info.sample_rate_index);
  export_->KeepOpened(file);
  Remeasure();
}

void CaptureTools::Remeasure() {
  if (export_->Last().Empty()) return;
  table_->Show(export_->Last(), CursorWindow(), {&views_->MathSamples(), views_->MathUnitText()});
  if (counting_capture_) {
    const DrawnCapture& last = export_->Last();
    statistics_->Add(table_->Measured(1), table_->Measured(2), last.Unit(1), last.Unit(2));
    counting_capture_ = false;
  }
}

}  // namespace velmax
