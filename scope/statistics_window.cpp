// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/statistics_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/translation.h"
#include "widgets/named.h"

namespace velmax {
namespace {

// Accumulates the measurements of two channels and shows their statistics in a table whose cells
// are created once and afterwards only get new texts. Add feeds both channels of a capture to
// statistics_ and keeps their units; Refresh reads the summaries back and writes the cells and the
// capture count. While the window is hidden, Add goes on accumulating but leaves the table stale,
// so ShowWindow refreshes before it shows the window. Reset empties the accumulator and redraws at
// once.
constexpr int kColumns = 5;  // mean, minimum, maximum, standard deviation, count

// A string_view need not end in a null character, so its length is passed along with the pointer.
QString Caption(std::string_view text) {
  const std::string_view shown = TrView(text);
  return QString::fromUtf8(shown.data(), static_cast<int>(shown.size()));
}

// Channels count from 1 and measurements from 0: CH1 starts at row 0 and CH2 at row
// kMeasurementRows. The constructor must append the row captions in this same order.
int RowOf(int channel, int measurement) { return (channel - 1) * kMeasurementRows + measurement; }

}  // namespace

StatisticsWindow::StatisticsWindow(QWidget* owner) : QObject(owner) {
  window_ = Named(new QWidget(owner, Qt::Tool), "FormStatistics", T("统计"));
  window_->setWindowTitle(T("统计"));
  table_ = Named(
      new QTableWidget(MeasurementStatistics::kChannels * kMeasurementRows, kColumns, window_),
      "TableStatistics", T("统计"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setHorizontalHeaderLabels(
      {T("平均值"), T("最小值"), T("最大值"), T("标准差"), T("次数")});
  QStringList rows;
  for (int channel = 1; channel <= MeasurementStatistics::kChannels; ++channel) {
    for (std::string_view caption : kMeasurementCaptions) {
      rows << QStringLiteral("CH%1 ").arg(channel) + Caption(caption);
    }
  }
  table_->setVerticalHeaderLabels(rows);
  // QTableWidget::item returns null for a cell that was never given an item, and Refresh uses the
  // result unchecked, so each cell gets its item here.
  for (int row = 0; row < table_->rowCount(); ++row) {
    for (int column = 0; column < kColumns; ++column) {
      auto* item = new QTableWidgetItem(QStringLiteral("--"));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(row, column, item);
    }
  }
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  reset_ = Named(new QPushButton(T("重置统计"), window_), "ButtonResetStatistics");
  connect(reset_, &QPushButton::clicked, this, &StatisticsWindow::Reset);
  const QString none = T("已统计：%1 次采集").arg(0);
  count_label_ = Named(new QLabel(none, window_), "LabelStatisticsCount", none);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(count_label_, 1);
  bottom->addWidget(reset_);
  auto* column = new QVBoxLayout(window_);
  column->addWidget(table_, 1);
  column->addLayout(bottom);
  window_->resize(640, 600);
}

void StatisticsWindow::Add(const ChannelMeasurements& ch1, const ChannelMeasurements& ch2,
                           const std::string& ch1_unit, const std::string& ch2_unit) {
  statistics_.Add(1, ch1);
  statistics_.Add(2, ch2);
  // Only the latest capture's units are kept; Refresh formats the summary of the whole period with
  // them.
  units_ = {ch1_unit, ch2_unit};
  if (window_->isVisible()) Refresh();
}

void StatisticsWindow::Reset() {
  statistics_.Reset();
  Refresh();
}

void StatisticsWindow::ShowWindow() {
  Refresh();
  window_->show();
  window_->raise();
}

void StatisticsWindow::Refresh() {
  for (int channel = 1; channel <= MeasurementStatistics::kChannels; ++channel) {
    const std::string& unit = units_[static_cast<std::size_t>(channel - 1)];
    for (int measurement = 0; measurement < kMeasurementRows; ++measurement) {
      const auto row = static_cast<MeasurementRow>(measurement);
      const MeasurementSummary s = statistics_.Summary(channel, row);
      const int at = RowOf(channel, measurement);
      // In the order of the column headers; the count fills the last column separately, as a bare
      // number without a unit.
      const std::string texts[kColumns - 1] = {
          SummaryText(s, row, s.mean, unit), SummaryText(s, row, s.minimum, unit),
          SummaryText(s, row, s.maximum, unit), SummaryText(s, row, s.standard_deviation, unit)};
      for (int column = 0; column < kColumns - 1; ++column) {
        table_->item(at, column)->setText(QString::fromStdString(texts[column]));
      }
      table_->item(at, kColumns - 1)->setText(QString::number(s.count));
    }
  }
  // The larger of the two channels' counts: 12 for CH1 and 8 for CH2 show as 12.
  const QString count =
      T("已统计：%1 次采集").arg(std::max(statistics_.Captures(1), statistics_.Captures(2)));
  count_label_->setText(count);
  // An accessible name that was set explicitly does not follow the text, so both are set together.
  count_label_->setAccessibleName(count);
}

}  // namespace velmax
