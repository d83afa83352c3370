// SPDX-License-Identifier: GPL-3.0-or-later
// "开始录制" / "停止录制" on the scope tab (and Ctrl+R): every capture the engine publishes
// while it runs, drawn or not, goes into one HDF5 recording. The engine's capture tap only
// offers each capture to the core recorder's bounded queue (a copy into a free slot, never a
// wait); the recorder's own thread writes the file. A progress line under the chart says how
// many captures are written, how many a second, how many megabytes and how many were lost,
// and once the recording ends, why. "…" ("录制限制") beside the button opens a small window whose
// three boxes limit the next recording by duration, number of captures and file size; each is
// off at 0 ("不限").
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "core/recorder.h"

class QDialog;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

namespace velmax {

class AcquisitionPanel;
class Dialogs;
class EngineCommands;

// The limits of the next recording as the boxes show them, kept in app.ini ([Recording]);
// 0 is off.
struct RecordingLimitSettings {
  int seconds = 0;
  int captures = 0;
  int megabytes = 0;
};

class CaptureRecording : public QObject {
  Q_OBJECT

 public:
  static constexpr int kProgressIntervalMs = 500;
  // Progress ticks in a row with the last exchange unanswered before the link counts as lost.
  static constexpr int kLostLinkTicks = 4;

  CaptureRecording(EngineCommands& engine, Dialogs& dialogs, const AcquisitionPanel& acquisition,
                   QWidget* parent);
  ~CaptureRecording() override;

  static constexpr int kMostSeconds = 7 * 24 * 3600;
  static constexpr int kMostCaptures = 99999999;
  static constexpr int kMostMegabytes = 1024 * 1024;  // a tebibyte

  QPushButton* Button() const { return button_; }      // "开始录制" / "停止录制"
  QLabel* ProgressLabel() const { return progress_; }  // the progress line
  QPushButton* LimitsButton() const { return limits_button_; }  // "…", named "录制限制"
  QDialog* LimitsWindow() const { return limits_panel_; }       // its window of three boxes
  QSpinBox* SecondsBox() const { return seconds_box_; }
  QSpinBox* CapturesBox() const { return captures_box_; }
  QSpinBox* MegabytesBox() const { return megabytes_box_; }
  bool Recording() const { return recorder_ != nullptr; }
  void ApplySettings(const RecordingLimitSettings& settings);
  RecordingLimitSettings Settings() const;

  // Asks for the file (Dialogs::SaveFileName) and starts; nothing happens when cancelled.
  void Start();
  // Ends the recording: what is queued is written and the file closed.
  void Stop();

 signals:
  void Finished(const QString& reason);

 private:
  void Toggle();
  void ShowProgress();
  void End(const QString& reason);
  void BuildLimits(QWidget* parent);
  // The limits the recording being started ends at, from the boxes. `max_bytes` is the file's
  // size limit in sample and index bytes (0: none).
  void SetLimits(RecorderLimits limits, std::uint64_t max_bytes) {
    limits_ = limits;
    max_bytes_ = max_bytes;
  }
  static QString ProgressText(const RecorderProgress& progress);

  EngineCommands& engine_;
  Dialogs& dialogs_;
  const AcquisitionPanel& acquisition_;
  QPushButton* button_ = nullptr;
  QLabel* progress_ = nullptr;
  QPushButton* limits_button_ = nullptr;
  QDialog* limits_panel_ = nullptr;
  QSpinBox* seconds_box_ = nullptr;
  QSpinBox* captures_box_ = nullptr;
  QSpinBox* megabytes_box_ = nullptr;
  QTimer progress_timer_;
  RecorderLimits limits_;
  std::uint64_t max_bytes_ = 0;
  std::shared_ptr<Recorder> recorder_;  // the tap holds it too while it is installed
  int unanswered_ticks_ = 0;
};

}  // namespace velmax
