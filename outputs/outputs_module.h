// SPDX-License-Identifier: GPL-3.0-or-later
// The signal output module: the output panel of the "示波器" tab with the DAC waveform
// generator's boxes. It writes through EngineCommands and reads nothing back from the
// instrument.
#pragma once

#include <QObject>

class QComboBox;
class QTabWidget;
class QWidget;

namespace velmax {

class EngineCommands;

class OutputsModule : public QObject {
  Q_OBJECT

 public:
  // Builds the output panel under `parent` (the scope tab); the main window places it.
  OutputsModule(EngineCommands& engine, QWidget* parent);

  QWidget* Panel() const;  // the output panel

  // Fills the six generator boxes with their items and start choices for voltage output.
  void SetUpGeneratorForVoltage();

 private:
  void BuildGeneratorTab();

  EngineCommands& engine_;
  QTabWidget* panel_ = nullptr;
  QComboBox* wave_type_ = nullptr;
  QComboBox* dac_vpp_ = nullptr;
  QComboBox* dac_offset_ = nullptr;
  QComboBox* sqr_freq_ = nullptr;
  QComboBox* duty_ = nullptr;
  QComboBox* sqr_count_ = nullptr;
};

}  // namespace velmax
