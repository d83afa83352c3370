// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/reference_traces.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "core/capture_file.h"
#include "core/file_check.h"
#include "core/scope_tables.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "scope/chart_view.h"
#include "widgets/named.h"

namespace velmax {
namespace {

// The traces' own colours, darkened: a reference reads as the channel it was, but behind.
const QColor kDimmed[ReferenceTraces::kSlots][2] = {{QColor(0, 120, 120), QColor(130, 130, 0)},
                                                    {QColor(40, 90, 160), QColor(160, 90, 40)}};

// The view need not end in a zero byte, so its length is passed along with the pointer.
QString Item(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

// Builds the row of controls, then a caption and two hidden series for each slot. The dialogs, the
// chart and `last` are held by reference and must outlive this object. The captions can be asked
// for here already because references_ starts out as empty captures.
ReferenceTraces::ReferenceTraces(Dialogs& dialogs, ChartView& chart1, const DrawnCapture& last,
                                 QWidget* parent)
    : QObject(parent), dialogs_(dialogs), chart1_(chart1), last_(last) {
  panel_ = new QWidget(parent);
  panel_->setObjectName(QStringLiteral("ScopeReferencePanel"));
  auto* rows = new QVBoxLayout(panel_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  rows->addLayout(row);

  row->addWidget(new QLabel(T("参考"), panel_));
  slot_box_ = Named(new QComboBox(panel_), "ComboBoxReferenceSlot", T("参考波形"));
  slot_box_->addItems({QStringLiteral("REF1"), QStringLiteral("REF2")});
  row->addWidget(slot_box_);
  save_ = Named(new QPushButton(T("保存为参考"), panel_), "ButtonSaveReference");
  load_ = Named(new QPushButton(T("载入参考"), panel_), "ButtonLoadReference");
  clear_ = Named(new QPushButton(T("清除参考"), panel_), "ButtonClearReference");
  for (QPushButton* b : {save_, load_, clear_}) row->addWidget(b);
  connect(save_, &QPushButton::clicked, this, &ReferenceTraces::SaveReference);
  connect(load_, &QPushButton::clicked, this, &ReferenceTraces::LoadReference);
  connect(clear_, &QPushButton::clicked, this, &ReferenceTraces::ClearReference);

  const char* names[kSlots] = {"LabelReference1", "LabelReference2"};
  for (int slot = 0; slot < kSlots; ++slot) {
    // The accessible name is only "REF1" or "REF2" at first; Draw replaces it with the full
    // caption.
    captions_[slot] = Named(new QLabel(ShortCaption(slot), panel_), names[slot],
                            QStringLiteral("REF%1").arg(slot + 1));
    // The caption takes the colour of its slot's CH1 trace.
    captions_[slot]->setStyleSheet(QStringLiteral("color: %1;").arg(kDimmed[slot][0].name()));
    // Beside the buttons, sharing what room the row has: a long caption is cut on the screen
    // (the tooltip and the accessible name hold it whole) and never widens the chart's column
    // or adds a row above the chart.
    captions_[slot]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the Ignored policy the text's own width no longer counts, so this minimum is what keeps
    // a piece of each caption visible in a narrow row.
    captions_[slot]->setMinimumWidth(40);
    captions_[slot]->setToolTip(Caption(slot));
    row->addSpacing(8);  // the two captions never run into each other
    row->addWidget(captions_[slot], 1);
    for (int c = 0; c < 2; ++c) {
      // CH1 goes on the left axis and CH2 on the right. The number that AddSeries returns is kept,
      // since Draw reaches the series only through it.
      const int series =
          chart1_.AddSeries(QStringLiteral("REF%1CH%2").arg(slot + 1).arg(c + 1),
                            c == 0 ? ChartAxis::Left : ChartAxis::Right, kDimmed[slot][c]);
      chart1_.SetSeriesVisible(series, false);
      // A reference is a backdrop: "高度自适应" follows the live traces.
      chart1_.SetSeriesScaled(series, false);
      series_[slot][c] = series;
    }
  }
}

// Looked up at each call, so a dialog belongs to whatever window the panel sits in by then.
QWidget* ReferenceTraces::Owner() const { return panel_->window(); }

QString ReferenceTraces::ShortCaption(int slot) const {
  // On the screen the slot, the time of day, the rate and the samples: short enough for
  // both captions to stand side by side; the tooltip and the accessible name hold the rest.
  const QString name = QStringLiteral("REF%1").arg(slot + 1);
  const DrawnCapture& r = references_[slot];
  if (r.Empty()) return name + T("：无");
  // Takes what follows the last space: "day 12:30:45" gives "12:30:45", and a text without a space
  // stays whole.
  const QString time = QString::fromStdString(r.info.local_time).section(QLatin1Char(' '), -1);
  // The sample count uses the same translated text as Caption, with spaces at both ends; they are
  // trimmed here because the separators are added by hand.
  return name + T("：") + time + QStringLiteral(" ") +
         Item(items::ItemText(items::kRateItems, r.info.sample_rate_index)) + QStringLiteral(" ") +
         T(" %1点 ").arg(r.info.sample_count).trimmed();
}

QString ReferenceTraces::Caption(int slot) const {
  const QString name = QStringLiteral("REF%1").arg(slot + 1);
  const DrawnCapture& r = references_[slot];
  if (r.Empty()) return name + T("：无");
  const CaptureCsvInfo& info = r.info;
  QString text = name + T("：") + QString::fromStdString(info.local_time) + QStringLiteral("  ") +
                 Item(items::ItemText(items::kRateItems, info.sample_rate_index)) +
                 T(" %1点 ").arg(info.sample_count) +
                 Item(items::ItemText(items::kModeItems, info.measuring_mode));
  // A range is named only for a channel that was drawn, so a capture of CH1 alone has no CH2 part.
  if (r.ch1_drawn) {
    text +=
        QStringLiteral(" CH1 ") + Item(items::ItemText(items::kRangeItems, info.ch1_range_index));
  }
  if (r.ch2_drawn) {
    text +=
        QStringLiteral(" CH2 ") + Item(items::ItemText(items::kRangeItems, info.ch2_range_index));
  }
  return text;
}

// Reads last_ at the moment of the click, so it keeps whatever capture is drawn by then.
void ReferenceTraces::SaveReference() {
  if (last_.Empty()) {
    dialogs_.ShowMessage(Owner(), T("没有可作为参考的波形，请先采集"));
    return;
  }
  Keep(slot_box_->currentIndex(), last_);
}

void ReferenceTraces::LoadReference() {
  const QString path = dialogs_.OpenFileName(Owner(), QStringLiteral("*.csv"));
  // An empty path means that no file was chosen, which ends quietly without a warning.
  if (path.isEmpty()) return;
  const QString error = LoadFile(slot_box_->currentIndex(), path);
  if (!error.isEmpty()) dialogs_.ShowWarning(Owner(), error);
}

void ReferenceTraces::ClearReference() { Clear(slot_box_->currentIndex()); }

// Saving and loading both end here. `1 - slot` names the other slot only while there are exactly
// two: after keeping slot 0 the box moves to 1 if that is free, and stays where it is if both are
// used.
void ReferenceTraces::Keep(int slot, const DrawnCapture& capture) {
  // The slot indexes the arrays below, and a combo box without a current item gives -1.
  if (slot < 0 || slot >= kSlots) return;
  // A full copy, so later captures that change the source leave the reference as it was.
  references_[slot] = capture;
  Draw(slot);
  // The next save goes to the other slot while it is free.
  if (!Used(1 - slot)) slot_box_->setCurrentIndex(1 - slot);
}

// Reads and checks the file completely before the slot is touched: only Keep, at the end, changes
// it. A file refused at any step therefore leaves the earlier reference and its traces in place.
QString ReferenceTraces::LoadFile(int slot, const QString& path) {
  const QString name = QFileInfo(path).fileName();
  if (const std::string reason = UnreadableFileReason(QFile::encodeName(path).toStdString());
      !reason.empty()) {
    return T("无法打开文件 %1：%2").arg(name, QString::fromStdString(reason));
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return T("无法打开文件 %1：%2").arg(name, file.errorString());
  }
  // Checked before readAll, so that an oversized file is never loaded into memory. A file of
  // exactly the limit still passes.
  if (file.size() > static_cast<qint64>(kMaxCaptureFileBytes)) {
    return T("%1 不是波形文件：文件过大").arg(name);
  }
  const QByteArray bytes = file.readAll();
  CaptureFile read;
  // The view points into `bytes` without copying, so `bytes` has to live until the reader returns.
  const std::string error =
      ReadCaptureFile(std::string_view(bytes.constData(), bytes.size()), read);
  if (!error.empty()) {
    return T("%1 不是波形文件：%2").arg(name, QString::fromStdString(error));
  }
  DrawnCapture capture;
  capture.info = read.info;
  capture.ch1 = std::move(read.ch1);
  capture.ch2 = std::move(read.ch2);
  capture.ch1_drawn = read.has_ch1;
  capture.ch2_drawn = read.has_ch2;
  // A file can be read without an error and still hold no channel; it must not replace a reference
  // with an empty one.
  if (capture.Empty()) return T("%1 不是波形文件：没有通道数据").arg(name);
  Keep(slot, capture);
  return {};
}

// Works like Keep with an empty capture, except that the slot box stays on the cleared slot.
void ReferenceTraces::Clear(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  references_[slot] = DrawnCapture{};
  Draw(slot);
}

// Brings the series and the caption in line with references_[slot]. Whatever changes that entry
// has to call this afterwards, as Keep and Clear do.
void ReferenceTraces::Draw(int slot) {
  const DrawnCapture& r = references_[slot];
  const double step = scope::TimeStepUs(r.info.sample_rate_index);
  for (int c = 0; c < 2; ++c) {
    const int series = series_[slot][c];
    const bool drawn = c == 0 ? r.ch1_drawn : r.ch2_drawn;
    const std::vector<float>& samples = c == 0 ? r.ch1 : r.ch2;
    // The slot may still show an earlier capture: when one with CH1 alone replaces one with both
    // channels, the old CH2 trace has to go.
    if (!drawn) {
      chart1_.ClearSeries(series);
      chart1_.SetSeriesVisible(series, false);
      continue;
    }
    // The callback fills the two arrays it is handed, one entry per sample, with the first sample
    // at time 0. At a step of 2 µs, sample 3 lies at 6 µs.
    chart1_.LoadSeriesWith(series, samples.size(), [&](double* times, double* levels) {
      for (std::size_t i = 0; i < samples.size(); ++i) {
        times[i] = static_cast<double>(i) * step;
        levels[i] = samples[i];
      }
    });
    chart1_.SetSeriesVisible(series, true);
  }
  // The label, the accessible name and the tooltip are set together so that none still describes
  // the previous capture.
  captions_[slot]->setText(ShortCaption(slot));
  captions_[slot]->setAccessibleName(Caption(slot));
  captions_[slot]->setToolTip(Caption(slot));
}

}  // namespace velmax
