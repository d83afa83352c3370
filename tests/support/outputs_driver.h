// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs' controls as a user works them: the generator (wave, amplitude, offset,
// frequency, duty, count, start and stop), the DC voltage and current and the TVCC supply. The
// one place that knows their object names; a wave or a supply goes by the item's text.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "support/controls.h"

namespace velmax::testing {

class OutputsDriver : public Driver {
 public:
  using Driver::Driver;

  // The generator. Its boxes take typed values too; the Set… of a value box types it.
  QComboBox* WaveBox() const { return Get<QComboBox>("ComboBoxWaveType"); }
  QComboBox* VppBox() const { return Get<QComboBox>("ComboBoxDacVpp"); }
  QComboBox* OffsetBox() const { return Get<QComboBox>("ComboBoxDacOffset"); }
  QComboBox* FrequencyBox() const { return Get<QComboBox>("ComboBoxSqrFreq"); }
  QComboBox* DutyBox() const { return Get<QComboBox>("ComboBoxDuty"); }
  QComboBox* CountBox() const { return Get<QComboBox>("ComboBoxSqrCount"); }
  void SetWave(const QString& item) const { Choose(WaveBox(), item); }
  void SetVpp(const QString& mv) const { VppBox()->setCurrentText(mv); }
  void SetOffset(const QString& mv) const { OffsetBox()->setCurrentText(mv); }
  void SetFrequency(const QString& hz) const { FrequencyBox()->setCurrentText(hz); }
  void SetDuty(const QString& percent) const { DutyBox()->setCurrentText(percent); }
  void SetCount(const QString& count) const { CountBox()->setCurrentText(count); }
  QPushButton* StartButton() const { return Get<QPushButton>("ButtonSqrStart"); }
  QPushButton* StopButton() const { return Get<QPushButton>("ButtonSqrStop"); }
  QLabel* StateLabel() const { return Get<QLabel>("LabelDacState"); }
  void Start() const { StartButton()->click(); }
  void Stop() const { StopButton()->click(); }

  static constexpr int kPresets = 31;  // per DC output
  // The DC outputs: the typed value, its "输出" button and the preset buttons (by index).
  QLineEdit* VoltageEdit() const { return Get<QLineEdit>("EditDacInput"); }
  QLineEdit* CurrentEdit() const { return Get<QLineEdit>("EditDacCurr"); }
  QPushButton* VoltageOutButton() const { return Get<QPushButton>("ButtonDACOut"); }
  QPushButton* CurrentOutButton() const { return Get<QPushButton>("ButtonDacCurrOut"); }
  QPushButton* VoltagePreset(int i) const {
    return Get<QPushButton>(qPrintable(QStringLiteral("ButtonDacVolt%1").arg(i)));
  }
  QPushButton* CurrentPreset(int i) const {
    return Get<QPushButton>(qPrintable(QStringLiteral("ButtonDacCurr%1").arg(i)));
  }
  // The voltage preset that reads `caption` ("-3000").
  QPushButton* VoltagePresetReading(const QString& caption) const {
    for (int i = 0; i < kPresets; ++i) {
      if (VoltagePreset(i)->text() == caption) return VoltagePreset(i);
    }
    FailMissing("no voltage preset " + caption.toStdString());
  }
  void OutputVoltage(const QString& mv) const {
    VoltageEdit()->setText(mv);
    VoltageOutButton()->click();
  }
  void OutputCurrent(const QString& ua) const {
    CurrentEdit()->setText(ua);
    CurrentOutButton()->click();
  }

  // The TVCC supply, by its item ("1.8").
  QComboBox* TvccBox() const { return Get<QComboBox>("ComboBoxTVCC"); }
  void SetTvcc(const QString& volts) const { Choose(TvccBox(), volts); }
};

// The outputs' controls below `root` (the main window, or the host a module was built on).
inline OutputsDriver Outputs(const QObject* root) { return OutputsDriver(root); }

}  // namespace velmax::testing
