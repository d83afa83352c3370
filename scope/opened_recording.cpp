// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/opened_recording.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/recording_file.h"
#include "platform/translation.h"
#include "widgets/named.h"

namespace velmax {

// Lets the user step through the captures of a recording with a spin box and hands each one to the
// show_ callback. Open takes over a reader and shows capture 1; after that a change in the box
// runs ShowCapture, which loads the samples through Read and passes them on through ShowRead.
// Failed reads go to refuse_ with a message. The box and shown_number_ count from 1, the reader
// from 0.
OpenedRecording::OpenedRecording(Show show, Refuse refuse, QWidget* parent)
    : QObject(parent), show_(std::move(show)), refuse_(std::move(refuse)) {
  bar_ = Named(new QWidget(parent), "PanelOpenedRecording");
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(T("录制中的采集"), bar_);
  capture_box_ = Named(new QSpinBox(bar_), "SpinRecordingCapture", caption->text());
  capture_box_->setRange(1, 1);
  capture_box_->setAccelerated(true);
  caption->setBuddy(capture_box_);
  bar_->setFocusProxy(capture_box_);
  row->addSpacing(8);
  row->addWidget(caption);
  row->addWidget(capture_box_);
  bar_->setVisible(false);
  connect(capture_box_, &QSpinBox::valueChanged, this, &OpenedRecording::ShowCapture);
}

// Defined here because destroying the unique_ptr needs the complete RecordingReader type.
OpenedRecording::~OpenedRecording() = default;

std::uint64_t OpenedRecording::Count() const { return reader_ ? reader_->Count() : 0; }

// Read works on reader_, so the new reader is swapped in before it is tried. If capture 0 can't be
// read, as in an empty recording, the swap is undone: the previous recording stays open with its
// capture intact, since the trial went into a local.
bool OpenedRecording::Open(std::unique_ptr<RecordingReader> reader, const QString& shown) {
  std::swap(reader_, reader);
  CaptureFile first;
  if (!Read(0, first)) {
    std::swap(reader_, reader);
    refuse_(T("第 %1 次采集无法读取").arg(1));
    return false;
  }
  capture_ = std::move(first);
  shown_ = shown;
  const auto count =
      static_cast<int>(std::min<std::uint64_t>(reader_->Count(), std::numeric_limits<int>::max()));
  {
    // Without the blocker, going from capture 5 back to 1 would run ShowCapture and show the first
    // capture twice, once with first false.
    const QSignalBlocker quiet(capture_box_);
    capture_box_->setRange(1, count);
    capture_box_->setValue(1);
    capture_box_->setSuffix(QStringLiteral(" / %1").arg(count));
  }
  bar_->setVisible(true);
  ShowRead(1, true);
  return true;
}

// With the reader gone, Count returns 0 and ShowCapture returns at once.
void OpenedRecording::Close() {
  reader_.reset();
  bar_->setVisible(false);
}

// Only samples and time differ between captures; ranges, mode, probes and depth come from the
// recording's common settings.
bool OpenedRecording::Read(std::uint64_t index, CaptureFile& capture) const {
  if (!reader_ || index >= reader_->Count()) return false;
  const RecordingSettings& s = reader_->Settings();
  if (!reader_->Read(index, &capture.ch1, &capture.ch2)) return false;
  CaptureCsvInfo& info = capture.info;
  info.sample_rate_index = s.rate_index;
  info.sample_count = s.depth;
  info.ch1_range_index = s.ch1_range_index;
  info.ch2_range_index = s.ch2_range_index;
  info.measuring_mode = s.measuring_mode;
  info.current_range_index = s.current_range_index;
  info.ch1_probe = s.ch1_probe;
  info.ch2_probe = s.ch2_probe;
  info.local_time = LocalTimeText(static_cast<std::time_t>(std::floor(reader_->Time(index))));
  capture.has_ch1 = s.ch1;
  capture.has_ch2 = s.ch2;
  return true;
}

// A number already on display is ignored, so it is neither read nor shown again.
void OpenedRecording::ShowCapture(int number) {
  if (!reader_ || number == shown_number_) return;
  if (!Read(static_cast<std::uint64_t>(number - 1), capture_)) {
    refuse_(T("第 %1 次采集无法读取").arg(number));
    // The box goes back to the capture still shown.
    const QSignalBlocker quiet(capture_box_);
    capture_box_->setValue(shown_number_);
    return;
  }
  ShowRead(number, false);
}

void OpenedRecording::ShowRead(int number, bool first) {
  shown_number_ = number;
  const auto index = static_cast<std::uint64_t>(number - 1);
  // Time is in seconds with a fraction, rounded here to milliseconds: 12.3456 becomes 12346.
  const QString time =
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(reader_->Time(index) * 1e3)))
          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  show_(capture_,
        T("录制文件 %1：第 %2 / %3 次采集，序号 %4，%5（未读取仪器）")
            .arg(shown_)
            .arg(number)
            .arg(reader_->Count())
            .arg(reader_->Sequence(index))
            .arg(time),
        first);
}

}  // namespace velmax
