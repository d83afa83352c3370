// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/readout_panel.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "link/device_state.h"

namespace velmax {

namespace {

// Builds a grid of captions, values and grey raw values, then rewrites the label texts from a
// DeviceState. One table drives the rows, and a row's index picks both its format and its entry in
// state.Readings, so the two must keep the same order. Raw labels are collected in an array of
// their own while the rows are built.
struct ReadingRow {
  const char* caption;
  const char* label;
  const char* format;
  const char* raw_label;  // nullptr for the temperature, which has no raw reading of its own
};

const ReadingRow kRows[ReadoutPanel::kReadings] = {
    {"CH1电压：", "LabelCH1_Volt", "%8.3fV", "LabelCH1_Adc"},
    {"CH2电压：", "LabelCH2_Volt", "%8.3fV", "LabelCH2_Adc"},
    {"负载电压：", "LabelLoad_Volt", "%8.2fV", "LabelLoad_Volt_Adc"},
    {"负载电流：", "LabelLoad_Curr", "%8.2fmA", "LabelLoad_Curr_Adc"},
    {"TVCC电压：", "LabelTVCC_Volt", "%8.3fV", "LabelTVCC_Volt_Adc"},
    {"TVCC电流：", "LabelTVCC_Curr", "%8.3fmA", "LabelTVCC_Curr_Adc"},
    {"NTC电阻：", "LabelNTC_Res", "%8.3fKΩ", "LabelNTC_Adc"},
    {"NTC温度：", "LabelNTC_Temp", "%8.2f℃", nullptr},
};

}  // namespace

ReadoutPanel::ReadoutPanel(QWidget* parent_widget) : QObject(parent_widget) {
  panel_ = new QGroupBox("实时测量", parent_widget);
  panel_->setObjectName("GroupBoxReadings");
  auto* grid = new QGridLayout(panel_);
  grid->setVerticalSpacing(2);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Advances only for rows with a raw label. The one row without is last, so raw_[i] belongs to
  // row i; ShowRawReadings needs kRawReadings to be no more than the seven labels stored here.
  int raw_index = 0;
  for (int i = 0; i < kReadings; ++i) {
    const ReadingRow& row = kRows[i];
    grid->addWidget(new QLabel(row.caption, panel_), i, 0);
    readings_[i] = new QLabel(FormatReading(i, 0.0f), panel_);
    readings_[i]->setObjectName(row.label);
    // Fixed-width digits, aligned right, keep the decimal point in place while values change.
    readings_[i]->setFont(fixed);
    readings_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(readings_[i], i, 1);
    if (row.raw_label != nullptr) {
      QLabel* raw = new QLabel(FormatRawReading(0.0f), panel_);
      raw->setObjectName(row.raw_label);
      raw->setFont(fixed);
      raw->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      raw->setStyleSheet("color: gray;");
      grid->addWidget(raw, i, 2);
      raw_[raw_index++] = raw;
    }
  }
  grid->setColumnStretch(1, 1);
}

QString ReadoutPanel::FormatReading(int index, float value) {
  // The format must take exactly one double. With "%8.3fV", 3.3 is padded to eight characters
  // before the unit: "   3.300V".
  return QString::asprintf(kRows[index].format, static_cast<double>(value));
}

QString ReadoutPanel::FormatRawReading(float value) {
  return QString::asprintf("%8.1f", static_cast<double>(value));
}

void ReadoutPanel::ShowReadings(const DeviceState& state) {
  for (int i = 0; i < kReadings; ++i) readings_[i]->setText(FormatReading(i, state.Readings[i]));
}

void ReadoutPanel::ShowRawReadings(const DeviceState& state) {
  for (int i = 0; i < kRawReadings; ++i) raw_[i]->setText(FormatRawReading(state.RawReadings[i]));
}

}  // namespace velmax
