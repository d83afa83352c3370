// SPDX-License-Identifier: GPL-3.0-or-later
#include "readouts/readout_panel.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <cstring>
#include <string>

#include "core/readout_format.h"
#include "link/device_state.h"
#include "platform/accessible_names.h"
#include "platform/translation.h"
#include "widgets/value_label.h"

namespace velmax {

namespace {

// Captions and formats are those of kReadoutRows, shared with the command line.
struct ReadingRow {
  // Object name of the label that shows the converted value.
  const char* label;
  const char* raw_label;  // nullptr for the temperature, which has no raw reading of its own
};

// Row i belongs to Readings[i] and to kReadoutRows[i]. The row without a raw label has to stay
// last: raw labels are numbered as they are met, and ShowRawReadings() relies on raw label i
// standing in row i.
const ReadingRow kRows[ReadoutPanel::kReadings] = {
    {"LabelCH1_Volt", "LabelCH1_Adc"},        {"LabelCH2_Volt", "LabelCH2_Adc"},
    {"LabelLoad_Volt", "LabelLoad_Volt_Adc"}, {"LabelLoad_Curr", "LabelLoad_Curr_Adc"},
    {"LabelTVCC_Volt", "LabelTVCC_Volt_Adc"}, {"LabelTVCC_Curr", "LabelTVCC_Curr_Adc"},
    {"LabelNTC_Res", "LabelNTC_Adc"},         {"LabelNTC_Temp", nullptr},
};
// The constructor indexes kReadoutRows up to kReadings, so a readout added on one side alone stops
// the build here.
static_assert(ReadoutPanel::kReadings == kReadoutCount);

}  // namespace

// Builds a header row and one row per readout: caption, value and, where there is one, the raw
// value. Each label starts with the text for 0, stored in its Shown entry as well, so that the
// first reply is compared with what the label really shows.
ReadoutPanel::ReadoutPanel(QWidget* parent_widget) : QObject(parent_widget) {
  panel_ = new QGroupBox(T("实时测量"), parent_widget);
  panel_->setObjectName("GroupBoxReadings");
  auto* grid = new QGridLayout(panel_);
  grid->setVerticalSpacing(2);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // A header names the columns: the grey numbers are the instrument's raw readings, the x
  // values of the calibration, not a second reading in some unit.
  auto* value_header = new QLabel(T("读数"), panel_);
  value_header->setObjectName(QStringLiteral("LabelReadingsHeader"));
  value_header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* raw_header = new QLabel(RawHeaderText(), panel_);
  raw_header->setObjectName(QStringLiteral("LabelRawHeader"));
  raw_header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  raw_header->setStyleSheet("color: gray;");
  raw_header->setToolTip(RawToolTip());
  grid->addWidget(value_header, 0, 1);
  grid->addWidget(raw_header, 0, 2);
  // Counts only the rows that have a raw label, since raw_ holds one entry fewer than readings_.
  int raw_index = 0;
  for (int i = 0; i < kReadings; ++i) {
    const int grid_row = i + 1;
    const ReadingRow& row = kRows[i];
    const std::string_view caption = kReadoutRows[static_cast<std::size_t>(i)].caption;
    const QString caption_text = T(std::string(caption).c_str());
    auto* caption_label = new QLabel(caption_text, panel_);
    grid->addWidget(caption_label, grid_row, 0);
    const QString name = NameFromLabel(caption_text);
    Shown& reading = readings_[i];
    // The index selects the format of this readout; raw values share a single format, so their
    // call takes no index.
    FormatReadoutInto(i, 0.0f, reading.text);
    reading.label = new ValueLabel(name, QString::fromUtf8(reading.text), panel_);
    caption_label->setBuddy(reading.label);
    reading.label->setObjectName(row.label);
    reading.label->setFont(fixed);
    reading.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(reading.label, grid_row, 1);
    if (row.raw_label != nullptr) {
      Shown& shown_raw = raw_[raw_index++];
      FormatRawReadoutInto(0.0f, shown_raw.text);
      auto* raw = new ValueLabel(name + T(" 原始值"), QString::fromUtf8(shown_raw.text), panel_);
      shown_raw.label = raw;
      raw->setObjectName(row.raw_label);
      raw->setFont(fixed);
      raw->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      raw->setStyleSheet("color: gray;");
      raw->setToolTip(RawToolTip());
      grid->addWidget(raw, grid_row, 2);
    }
  }
  grid->setColumnStretch(1, 1);
}

// Allocates a string on each call, unlike the buffer-based formatting that the Show methods use
// for every reply.
QString ReadoutPanel::FormatReading(int index, float value) {
  return QString::fromStdString(FormatReadout(index, value));
}

QString ReadoutPanel::FormatRawReading(float value) {
  return QString::fromStdString(FormatRawReadout(value));
}

// The text kept in shown stands for the label's content, so a label must be changed through here
// alone; set elsewhere, it could keep a stale text because the comparison finds no difference. The
// comparison is of formatted text, so a change too small for the shown digits leaves the label
// untouched.
void ReadoutPanel::ShowText(Shown& shown, const char (&text)[kReadoutTextBytes]) {
  if (std::strcmp(shown.text, text) == 0) return;
  // Copies the whole buffer, which has the same size on both sides; what follows the terminator
  // does not matter, as strcmp stops there.
  std::memcpy(shown.text, text, sizeof shown.text);
  shown.label->SetValue(QString::fromUtf8(text));
}

// One stack buffer serves all rows, since ShowText() copies out of it before the next row
// overwrites it.
void ReadoutPanel::ShowReadings(const DeviceStatus& state) {
  char text[kReadoutTextBytes];
  for (int i = 0; i < kReadings; ++i) {
    FormatReadoutInto(i, state.Readings[static_cast<std::size_t>(i)], text);
    ShowText(readings_[static_cast<std::size_t>(i)], text);
  }
}

// Touches the raw column alone, so raw values and converted readings can be refreshed
// independently of each other.
void ReadoutPanel::ShowRawReadings(const DeviceStatus& state) {
  char text[kReadoutTextBytes];
  for (int i = 0; i < kRawReadings; ++i) {
    FormatRawReadoutInto(state.RawReadings[static_cast<std::size_t>(i)], text);
    ShowText(raw_[static_cast<std::size_t>(i)], text);
  }
}

}  // namespace velmax
