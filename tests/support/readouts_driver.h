// SPDX-License-Identifier: GPL-3.0-or-later
// The live readings as a user reads them: the eight values in the order of the readout panel
// (CH1, CH2, load voltage and current, TVCC voltage and current, NTC resistance and
// temperature) and the log-to-file box. The one place that knows their object names.
#pragma once

#include <QCheckBox>
#include <QLabel>

#include "support/controls.h"

namespace velmax::testing {

class ReadoutsDriver : public Driver {
 public:
  using Driver::Driver;

  static constexpr int kReadings = 8;
  QLabel* Reading(int index) const {
    static const char* const kNames[kReadings] = {
        "LabelCH1_Volt",  "LabelCH2_Volt",  "LabelLoad_Volt", "LabelLoad_Curr",
        "LabelTVCC_Volt", "LabelTVCC_Curr", "LabelNTC_Res",   "LabelNTC_Temp"};
    if (index < 0 || index >= kReadings) FailMissing("no reading " + std::to_string(index));
    return Get<QLabel>(kNames[index]);
  }
  // The grey raw readings beside the first seven.
  static constexpr int kRawReadings = 7;
  QLabel* RawReading(int index) const {
    static const char* const kNames[kRawReadings] = {
        "LabelCH1_Adc",       "LabelCH2_Adc",       "LabelLoad_Volt_Adc", "LabelLoad_Curr_Adc",
        "LabelTVCC_Volt_Adc", "LabelTVCC_Curr_Adc", "LabelNTC_Adc"};
    if (index < 0 || index >= kRawReadings) FailMissing("no raw reading " + std::to_string(index));
    return Get<QLabel>(kNames[index]);
  }
  QLabel* Ch1Volts() const { return Reading(0); }
  QLabel* TvccVolts() const { return Reading(4); }
  QCheckBox* LogToFileBox() const { return Get<QCheckBox>("CheckBoxLogToFile"); }
};

inline ReadoutsDriver Readouts(const QObject* root) { return ReadoutsDriver(root); }

}  // namespace velmax::testing
