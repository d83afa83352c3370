// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/capture_recording.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <chrono>

#include "core/acquisition_items.h"
#include "core/probes.h"
#include "link/engine_commands.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "scope/acquisition_panel.h"
#include "widgets/named.h"

namespace velmax {
namespace {

// Records captures into one HDF5 file at a time. Start takes a snapshot of the acquisition panel
// and the limits, creates the writer and recorder, then installs an engine tap that offers
// captures to the recorder. A non-null recorder_ is what marks a recording as running, and Toggle,
// Start and Stop all go by it. A timer calls ShowProgress, which refreshes the progress line or
// hands over to End when the recorder has ended or the link is lost. Stop goes through End too,
// which removes the tap before it stops the recorder.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

CaptureRecording::CaptureRecording(EngineCommands& engine, Dialogs& dialogs,
                                   const AcquisitionPanel& acquisition, QWidget* parent)
    : QObject(parent), engine_(engine), dialogs_(dialogs), acquisition_(acquisition) {
  button_ = Named(new QPushButton(T("开始录制"), parent), "ButtonRecord");
  button_->setToolTip(T("把每次采集写入一个 HDF5 文件 (Ctrl+R)"));
  progress_ = Named(new QLabel(parent), "LabelRecordProgress", T("录制"));
  progress_->setVisible(false);
  connect(button_, &QPushButton::clicked, this, &CaptureRecording::Toggle);
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), parent);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, &CaptureRecording::Toggle);
  BuildLimits(parent);
  progress_timer_.setInterval(kProgressIntervalMs);
  connect(&progress_timer_, &QTimer::timeout, this, &CaptureRecording::ShowProgress);
}

void CaptureRecording::BuildLimits(QWidget* parent) {
  // "…" beside "开始录制" keeps the button column as narrow as it was.
  limits_button_ =
      Named(new QPushButton(QStringLiteral("…"), parent), "ButtonRecordLimits", T("录制限制"));
  limits_button_->setToolTip(T("录制限制") + QStringLiteral(": ") +
                             T("录制的时长、次数和文件大小上限"));
  limits_button_->setMaximumWidth(
      limits_button_->fontMetrics().horizontalAdvance(QStringLiteral("……")) + 12);
  // A small window of its own: the button column beside the chart has no room for the boxes.
  limits_panel_ = Named(new QDialog(parent), "FormRecordLimits");
  limits_panel_->setWindowTitle(T("录制限制"));
  limits_panel_->setAccessibleName(limits_panel_->windowTitle());
  auto* rows = new QFormLayout(limits_panel_);
  struct Box {
    QSpinBox** box;
    const char* name;
    const char* caption;
    int most;
    QString suffix;
  };
  const Box boxes[] = {
      {&seconds_box_, "SpinRecordSeconds", VX_TEXT("录制时长"), kMostSeconds, T(" 秒")},
      {&captures_box_, "SpinRecordCaptures", VX_TEXT("录制次数"), kMostCaptures, QString()},
      {&megabytes_box_, "SpinRecordSizeMB", VX_TEXT("文件上限"), kMostMegabytes,
       QStringLiteral(" MB")},
  };
  for (const Box& b : boxes) {
    auto* label = new QLabel(T(b.caption), limits_panel_);
    auto* box = Named(new QSpinBox(limits_panel_), b.name, label->text());
    // The minimum must be 0, since a spin box shows its special value text only at its minimum.
    box->setRange(0, b.most);
    box->setSuffix(b.suffix);
    box->setSpecialValueText(T("不限"));  // 0: the recording is not limited by this
    box->setToolTip(T("0 为不限"));
    label->setBuddy(box);
    rows->addRow(label, box);
    *b.box = box;
  }
  auto* close = Named(new QPushButton(T("关闭"), limits_panel_), "ButtonCloseRecordLimits");
  rows->addRow(close);
  connect(close, &QPushButton::clicked, limits_panel_, &QDialog::close);
  connect(limits_button_, &QPushButton::clicked, this, [this] {
    limits_panel_->show();
    limits_panel_->raise();
    limits_panel_->activateWindow();
  });
}

// Each box clamps to its range, so Settings() may return something else than was applied: -5
// seconds reads back as 0, which means no limit. A running recording keeps the limits it copied at
// its start.
void CaptureRecording::ApplySettings(const RecordingLimitSettings& settings) {
  seconds_box_->setValue(settings.seconds);
  captures_box_->setValue(settings.captures);
  megabytes_box_->setValue(settings.megabytes);
}

RecordingLimitSettings CaptureRecording::Settings() const {
  return {seconds_box_->value(), captures_box_->value(), megabytes_box_->value()};
}

// Does not go through End: no Finished is emitted, and the widgets, which belong to the parent,
// are left alone.
CaptureRecording::~CaptureRecording() {
  // The tap must not outlive the recorder it offers to.
  engine_.SetCaptureTap({});
  if (recorder_) recorder_->Stop();
}

void CaptureRecording::Toggle() {
  if (Recording()) {
    Stop();
  } else {
    Start();
  }
}

void CaptureRecording::Start() {
  // Start is public, so it can be called during a recording; going on would replace recorder_
  // without ending the old one.
  if (Recording()) return;
  QString path = dialogs_.SaveFileName(button_->window(), T("HDF5 录制 (*.h5)"));
  if (path.isEmpty()) return;
  // "run" becomes "run.h5", while "run.dat" keeps the suffix the user typed.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".h5");

  const scope::AcquisitionSettings acquisition = acquisition_.Settings();
  RecordingSettings settings;
  settings.rate_index = acquisition_.SampleRateIndex();
  settings.sample_rate_hz = items::SamplesPerSecond(settings.rate_index);
  settings.depth = acquisition_.SampleCount();
  settings.ch1_range_index = acquisition.ch1_range;
  settings.ch2_range_index = acquisition.ch2_range;
  settings.measuring_mode = acquisition.measuring_mode;
  settings.current_range_index = acquisition_.CurrentRangeIndex();
  settings.ch1 = acquisition_.ChannelEnabled(1);
  settings.ch2 = acquisition_.ChannelEnabled(2);
  // The samples are written at the probe tip, as the window shows them, with the factors
  // beside them; CH1 of the current mode is the shunt's current in mA.
  const ProbeFactors probes = acquisition_.AppliedProbes();
  settings.ch1_probe = probes.ch1;
  settings.ch2_probe = probes.ch2;
  if (acquisition.measuring_mode == items::kModeHighSideCurrent) settings.ch1_unit = "mA";
  settings.started =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
  const RecordingLimitSettings chosen = Settings();
  // The count and duration limits go to the recorder, the size limit to the writer, so this comes
  // before both are made. 100 MB gives 104857600 bytes. The cast widens before multiplying: in 32
  // bits, 4096 MB would wrap to 0, which means no limit.
  SetLimits({static_cast<std::uint64_t>(chosen.captures), static_cast<double>(chosen.seconds)},
            static_cast<std::uint64_t>(chosen.megabytes) * 1048576u);
  std::string error;
  auto writer =
      RecordingWriter::Create(QFile::encodeName(path).toStdString(), settings, max_bytes_, &error);
  // Nothing is installed yet, so a file that cannot be created needs no cleanup: recorder_ is
  // still null and the button unchanged.
  if (!writer) {
    dialogs_.ShowWarning(button_->window(), QString::fromStdString(error));
    return;
  }
  recorder_ = std::make_shared<Recorder>(std::move(writer), limits_);
  unanswered_ticks_ = 0;
  // On the engine thread: captures of another depth (read out before a change of
  // "采样深度") do not fit the file's rows and are left out.
  engine_.SetCaptureTap([recorder = recorder_, depth = settings.depth, probes,
                         scaled = Capture()](const Capture& capture) mutable {
    // Offer gets bare pointers without a length, so both channels must hold the full depth, even
    // one that is switched off.
    if (capture.sample_count != depth || capture.ch1.size() < depth || capture.ch2.size() < depth) {
      return;
    }
    // The scratch capture belongs to this tap, which only the engine thread calls.
    const Capture& tip = ScaledByProbes(capture, probes, scaled);
    // The time is that of the offer, read from the system clock here, not one carried by the
    // capture.
    recorder->Offer(tip.sequence, WallSeconds(), tip.ch1.data(), tip.ch2.data());
  });
  button_->setText(T("停止录制"));
  button_->setAccessibleName(button_->text());
  // They hold for this recording as they were at its start.
  for (QSpinBox* box : {seconds_box_, captures_box_, megabytes_box_}) box->setEnabled(false);
  progress_->setVisible(true);
  // Shown at once, so the previous recording's closing text does not stay until the first tick.
  ShowProgress();
  progress_timer_.start();
}

void CaptureRecording::Stop() {
  // The empty reason lets End use the recorder's own reason, or "已停止" if it has none.
  if (Recording()) End(QString());
}

void CaptureRecording::ShowProgress() {
  if (!recorder_) return;
  // Copied before Ended() is asked, so the reason in it may still be empty; End then reads the
  // progress again after the stop.
  const RecorderProgress progress = recorder_->Progress();
  if (recorder_->Ended()) {
    End(QString::fromStdString(progress.reason));
    return;
  }
  // Counts ticks in a row: any other exchange state sets it back to 0. With 4 ticks of 500 ms, the
  // link has to be silent for about two seconds before the recording ends.
  unanswered_ticks_ =
      engine_.LastExchange() == EngineCommands::Exchange::kUnanswered ? unanswered_ticks_ + 1 : 0;
  if (unanswered_ticks_ >= kLostLinkTicks) {
    End(T("与仪器的连接中断"));
    return;
  }
  progress_->setText(ProgressText(progress));
  progress_->setAccessibleName(T("录制") + ' ' + progress_->text());
}

// Needs a non-null recorder_, which both callers check first.
void CaptureRecording::End(const QString& reason) {
  progress_timer_.stop();
  engine_.SetCaptureTap({});  // no capture is offered any more once this returns
  recorder_->Stop();          // writes what is queued and closes the file
  // Read after Stop, so that the totals include what was still queued, and before the recorder is
  // released.
  const RecorderProgress progress = recorder_->Progress();
  recorder_.reset();
  const QString why = !reason.isEmpty()          ? reason
                      : !progress.reason.empty() ? QString::fromStdString(progress.reason)
                                                 : T("已停止");
  progress_->setText(ProgressText(progress) + QStringLiteral("  ") + T("录制结束：%1").arg(why));
  progress_->setAccessibleName(T("录制") + ' ' + progress_->text());
  button_->setText(T("开始录制"));
  button_->setAccessibleName(button_->text());
  for (QSpinBox* box : {seconds_box_, captures_box_, megabytes_box_}) box->setEnabled(true);
  // Emitted last: Recording() is already false and the controls are restored, so a receiver may
  // start the next recording.
  emit Finished(why);
}

QString CaptureRecording::ProgressText(const RecorderProgress& progress) {
  // No time may have passed at the first call, hence the guard against dividing by zero. 1200
  // captures in 60 seconds show as 20 a second, and 5242880 bytes as 5.0 MB.
  const double per_second = progress.seconds > 0 ? progress.written / progress.seconds : 0;
  return T("已写入 %1 次采集，%2 次/秒，%3 MB，丢失 %4")
      .arg(progress.written)
      .arg(per_second, 0, 'f', 0)
      .arg(progress.bytes / 1048576.0, 0, 'f', 1)
      .arg(progress.lost);
}

}  // namespace velmax
