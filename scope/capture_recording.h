// SPDX-License-Identifier: GPL-3.0-or-later
// "开始录制" / "停止录制" on the scope tab (and Ctrl+R): every capture the engine publishes
// while it runs, drawn or not, goes into one HDF5 recording. The engine's capture tap only
// offers each capture to the core recorder's bounded queue (a copy into a free slot, never a
// wait); the recorder's own thread writes the file. A progress line under the chart says how
// many captures are written, how many a second, how many megabytes and how many were lost,
// and once the recording ends, why.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "core/recorder.h"

class QLabel;
class QPushButton;
class QWidget;

namespace velmax {

class AcquisitionPanel;
class Dialogs;
class EngineCommands;

class CaptureRecording : public QObject {
  Q_OBJECT

 public:
  static constexpr int kProgressIntervalMs = 500;
  // Progress ticks in a row with the last exchange unanswered before the link counts as lost.
  static constexpr int kLostLinkTicks = 4;

  CaptureRecording(EngineCommands& engine, Dialogs& dialogs, const AcquisitionPanel& acquisition,
                   QWidget* parent);
  ~CaptureRecording() override;

  QPushButton* Button() const { return button_; }      // "开始录制" / "停止录制"
  QLabel* ProgressLabel() const { return progress_; }  // the progress line
  bool Recording() const { return recorder_ != nullptr; }
  // The limits the next recording ends at (none by default: it runs until stopped).
  void SetLimits(RecorderLimits limits) { limits_ = limits; }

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
  static QString ProgressText(const RecorderProgress& progress);

  EngineCommands& engine_;
  Dialogs& dialogs_;
  const AcquisitionPanel& acquisition_;
  QPushButton* button_ = nullptr;
  QLabel* progress_ = nullptr;
  QTimer progress_timer_;
  RecorderLimits limits_;
  std::shared_ptr<Recorder> recorder_;  // the tap holds it too while it is installed
  int unanswered_ticks_ = 0;
};

}  // namespace velmax
