// SPDX-License-Identifier: GPL-3.0-or-later
// The live readout panel of the oscilloscope tab: the eight analog readings of the status
// reply, each in its label and format, and beside them in grey the raw readings of the
// 0x0040 block under the header "原始值" (the calibration's x values, explained in a tooltip).
// The labels keep their initial texts until the first reply. Each reply's numbers are
// formatted into a buffer on the stack and compared with the text shown: a label's text (and
// its accessible name) is set, and allocated, only when it changes, although the replies
// come with every capture, thousands a second against a fast instrument.
#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "core/readout_format.h"
#include "platform/translation.h"

class QGroupBox;
class QLabel;
class QWidget;

namespace velmax {
class ValueLabel;
}

namespace velmax {

struct DeviceStatus;

class ReadoutPanel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kReadings = 8;
  static constexpr int kRawReadings = 7;

  explicit ReadoutPanel(QWidget* parent_widget);

  QGroupBox* Panel() const { return panel_; }

  void ShowReadings(const DeviceStatus& state);     // Readings[0..7]
  void ShowRawReadings(const DeviceStatus& state);  // RawReadings[0..6]

  // The texts exactly as the labels show them.
  static QString FormatReading(int index, float value);
  static QString FormatRawReading(float value);
  // The raw column's header and the explanation its numbers carry as a tooltip.
  static QString RawHeaderText() { return T("原始值"); }
  static QString RawToolTip() {
    return T("ADC 原始读数（寄存器 0x0040 起），校准前的值，即模拟量校准的 x 值");
  }

 private:
  // A label and the text it shows, as formatted.
  struct Shown {
    ValueLabel* label = nullptr;
    char text[kReadoutTextBytes] = {};
  };
  static void ShowText(Shown& shown, const char (&text)[kReadoutTextBytes]);

  QGroupBox* panel_;
  std::array<Shown, kReadings> readings_{};
  std::array<Shown, kRawReadings> raw_{};
};

}  // namespace velmax
