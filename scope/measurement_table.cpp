// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/measurement_table.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "platform/translation.h"
#include "scope/drawn_capture.h"
#include "widgets/named.h"

namespace velmax {

// Builds the panel of automatic measurements and refills it from each capture. The constructor
// creates the labels, the button and a table with a row each for CH1, CH2 and the math trace. Show
// picks the sample window, measures each drawn row inside it, keeps the results for Measured and
// writes them into the cells as text. RateText composes the rate caption both for the constructor
// and for ShowRate. Cells are created here once and only rewritten later, so the constructor's row
// and column counts must match the loops in Show.
MeasurementTable::MeasurementTable(QWidget* parent) : QObject(parent) {
  panel_ = Named(new QGroupBox(T("自动测量"), parent), "GroupBoxMeasurements");
  range_label_ =
      Named(new QLabel(WholeCaptureText(), panel_), "LabelMeasureRange", WholeCaptureText());
  table_ =
      Named(new QTableWidget(3, kMeasurementRows, panel_), "TableMeasurements", panel_->title());
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->setVerticalHeaderLabels(
      {QStringLiteral("CH1"), QStringLiteral("CH2"), QStringLiteral("MATH")});
  QStringList captions;
  for (std::string_view caption : kMeasurementCaptions) {
    // The length is passed along, so fromUtf8 does not have to find a terminating null.
    captions << QString::fromUtf8(TrView(caption).data(), static_cast<int>(TrView(caption).size()));
  }
  table_->setHorizontalHeaderLabels(captions);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < kMeasurementRows; ++column) {
      // Show writes through item(row, column) without testing for null, so every cell needs an
      // item before the first capture arrives.
      auto* item = new QTableWidgetItem(QStringLiteral("--"));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(row, column, item);
    }
  }
  // Cyan and yellow like the traces, so each row reads as its channel.
  table_->verticalHeaderItem(0)->setForeground(QColor(0, 150, 170));
  table_->verticalHeaderItem(1)->setForeground(QColor(170, 140, 0));
  table_->verticalHeaderItem(2)->setForeground(QColor(200, 60, 160));
  table_->resizeRowsToContents();
  // Room for all three rows, so that the math row appears without the table growing.
  const int height = table_->horizontalHeader()->sizeHint().height() + table_->rowHeight(0) +
                     table_->rowHeight(1) + table_->rowHeight(2) + 2 * table_->frameWidth();
  table_->setFixedHeight(height);
  // Hidden only after the height is summed: Qt reports a height of 0 for a hidden row, which would
  // leave the table one row short.
  table_->setRowHidden(2, true);

  const QString no_rate = RateText(0, 0);
  rate_label_ = Named(new QLabel(no_rate, panel_), "LabelCaptureRate", no_rate);
  rate_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  statistics_button_ = Named(new QPushButton(T("统计"), panel_), "ButtonStatistics");
  // As tall as the caption beside it: the table keeps its height on small screens.
  statistics_button_->setFlat(true);
  statistics_button_->setFixedHeight(range_label_->sizeHint().height());

  auto* caption_row = new QHBoxLayout;
  caption_row->addWidget(range_label_, 1);
  caption_row->addWidget(rate_label_);
  caption_row->addWidget(statistics_button_);
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(4, 2, 4, 2);
  column->setSpacing(2);
  column->addLayout(caption_row);
  column->addWidget(table_);
}

QString MeasurementTable::RateText(double captures_per_second, double draws_per_second) {
  auto number = [](double v) {
    return v >= 10 || v == 0 ? QString::number(std::lround(v)) : QString::number(v, 'f', 1);
  };
  QString text = T("采集：%1 次/秒").arg(number(captures_per_second));
  // Shown apart only when the display skipped captures.
  if (std::lround(draws_per_second) < std::lround(captures_per_second)) {
    text += T("，显示：%1 次/秒").arg(number(draws_per_second));
  }
  return text;
}

// Compares the finished text rather than the rates, so a change from 12.1 to 12.4 leaves the label
// untouched.
void MeasurementTable::ShowRate(double captures_per_second, double draws_per_second) {
  const QString text = RateText(captures_per_second, draws_per_second);
  if (rate_label_->text() == text) return;
  rate_label_->setText(text);
  rate_label_->setAccessibleName(text);
}

// All three slots of measured_ are overwritten on every call, including those of channels not
// drawn, so no result of an earlier capture survives.
void MeasurementTable::Show(const DrawnCapture& capture, const std::optional<CursorTimes>& cursors,
                            const MathRow& math) {
  const std::size_t count = capture.info.sample_count;
  const double rate = capture.SamplesPerSecond();
  SampleWindow window{0, count};
  if (cursors) window = WindowBetweenCursors(cursors->t1, cursors->t2, count, rate);
  const QString range = cursors ? BetweenCursorsText() : WholeCaptureText();
  // Unchanged at almost every draw: a name set again is an event to assistive technology
  // all the same.
  if (range_label_->text() != range) {
    range_label_->setText(range);
    range_label_->setAccessibleName(range);
  }

  // Stands in for a missing math trace and must outlive the loop, because samples below is a
  // reference to it, not a copy.
  const std::vector<float> none;
  for (int channel = 1; channel <= kMathRow; ++channel) {
    const bool is_math = channel == kMathRow;
    const std::vector<float>& samples = is_math        ? (math.samples ? *math.samples : none)
                                        : channel == 1 ? capture.ch1
                                                       : capture.ch2;
    // CH1 and CH2 carry their own drawn flag; the math trace counts as drawn when it has samples.
    const bool drawn = is_math        ? !samples.empty()
                       : channel == 1 ? capture.ch1_drawn
                                      : capture.ch2_drawn;
    // Channels count from 1, slots and table rows from 0: the math trace, channel 3, uses index 2.
    ChannelMeasurements& m = measured_[static_cast<std::size_t>(channel - 1)];
    // A channel's noise floor follows its range; the math trace has no range, hence no floor.
    const CaptureCsvInfo& info = capture.info;
    const double full_scale =
        is_math ? 0.0
                : ChannelFullScale(channel, info.measuring_mode,
                                   channel == 1 ? info.ch1_range_index : info.ch2_range_index,
                                   info.current_range_index);
    // The window comes from sample_count, not from this vector's length, so the end is checked
    // before the pointer is moved. A window starting at 200 with 500 samples needs 700; a math
    // trace of 600 gets default measurements instead of a read past its end, though its row stays
    // visible.
    m = drawn && window.first + window.count <= samples.size()
            ? MeasureChannel(samples.data() + window.first, window.count, rate, full_scale)
            : ChannelMeasurements{};
    const int row = channel - 1;
    table_->setRowHidden(row, !drawn);
    const std::string unit = is_math ? math.unit : capture.Unit(channel);
    for (int column = 0; column < kMeasurementRows; ++column) {
      // The column number is used directly as the MeasurementRow value, so kMeasurementCaptions
      // must keep the order of that enum or values appear under the wrong heading.
      const std::string text = MeasurementText(m, static_cast<MeasurementRow>(column), unit);
      table_->item(row, column)->setText(QString::fromStdString(text));
    }
  }
}

}  // namespace velmax
