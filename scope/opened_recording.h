// SPDX-License-Identifier: GPL-3.0-or-later
// A recording opened with "打开波形": its captures one at a time, walked with a spin box at the
// end of the views' bar ("录制中的采集", "3 / 40"); the chart's note names the file and the
// shown capture's sequence number and time. Each step reads that one row from the file (a
// recording may be gigabytes) and hands it on as a capture file of its own, which the capture
// tools draw, measure and export as they do any opened capture. The box shows while a
// recording is open and goes with it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/capture_file.h"

class QSpinBox;
class QWidget;

namespace velmax {

class RecordingReader;

class OpenedRecording : public QObject {
  Q_OBJECT

 public:
  // `show` draws one capture (`first`: the first since the file was opened); `refuse` shows
  // why a row could not be read.
  using Show = std::function<void(const CaptureFile& capture, const QString& note, bool first)>;
  using Refuse = std::function<void(const QString& reason)>;
  OpenedRecording(Show show, Refuse refuse, QWidget* parent);
  ~OpenedRecording() override;

  QWidget* Bar() const { return bar_; }                  // hidden while closed
  QSpinBox* CaptureBox() const { return capture_box_; }  // SpinRecordingCapture, from 1

  // Takes an open recording (at least one whole capture) named `shown` and shows its first;
  // false, with the recording shown before kept, when that row cannot be read.
  bool Open(std::unique_ptr<RecordingReader> reader, const QString& shown);
  // Forgets the recording: a live capture or another file replaced what it showed.
  void Close();
  bool IsOpen() const { return reader_ != nullptr; }
  std::uint64_t Count() const;

  // The capture at `index` (from 0) as a capture file: false when its row cannot be read.
  bool Read(std::uint64_t index, CaptureFile& capture) const;

 private:
  void ShowCapture(int number);
  void ShowRead(int number, bool first);

  Show show_;
  Refuse refuse_;
  QWidget* bar_ = nullptr;
  QSpinBox* capture_box_ = nullptr;
  std::unique_ptr<RecordingReader> reader_;
  QString shown_;
  CaptureFile capture_;  // the shown row; its storage is reused from step to step
  int shown_number_ = 0;
};

}  // namespace velmax
