// SPDX-License-Identifier: GPL-3.0-or-later
// The signal output module: the output panel with its three tabs (waveform generator, DC
// voltage, DC current) and the TVCC choice of the mode panel. It writes through
// EngineCommands and reads nothing back from the instrument: the generator block goes out at
// once, the DC and TVCC values are posted.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/setup_runner.h"

class QAbstractButton;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace velmax {

class ValueLabel;

class Dialogs;
class EngineCommands;
class SetupValues;

class OutputsModule : public QObject {
  Q_OBJECT

 public:
  // Builds the output panel and the TVCC choice under `parent` (the scope tab); the main
  // window places the panel, and the TVCC choice with PlaceTvcc.
  OutputsModule(EngineCommands& engine, Dialogs& dialogs, QWidget* parent);

  QWidget* Panel() const;                       // the three output tabs
  QComboBox* TvccBox() const { return tvcc_; }  // ComboBoxTVCC
  // Adds the TVCC choice with its label as a row of the mode panel.
  void PlaceTvcc(QFormLayout& mode_rows);

  // Fills the six generator boxes with their items and start choices for voltage output.
  void SetUpGeneratorForVoltage();

  // The generator boxes, both DC edits and the TVCC choice as setup keys; a box whose text is
  // no value of its key is left out.
  void SaveSetup(SetupValues& setup) const;
  // The generator boxes set (each runs ComboBoxWaveTypeChange: a running generator gets every
  // change), the DC edits filled but not sent (as typing them sends nothing), and the TVCC
  // item chosen and written, as choosing it does.
  std::vector<SetupStep> SetupSteps(const SetupValues& setup);

  // The generator's on flag: 1 after "开始输出", 0 after "停止输出" and at start.
  bool GeneratorOn() const { return generator_on_; }

 public slots:
  void ButtonSqrStartClick();
  void ButtonSqrStopClick();
  void ComboBoxWaveTypeChange();  // all six generator boxes
  void ButtonDacVoltClick(QAbstractButton* preset);
  void ButtonDACOutClick();
  void ButtonDacCurrClick(QAbstractButton* preset);
  void ButtonDacCurrOutClick();
  void ComboBoxTVCCSelect();

 private:
  void BuildGeneratorTab();
  struct DcTab;
  QLineEdit* BuildDcTab(const DcTab& tab);
  void BuildTvcc(QWidget* parent);
  // Builds the block from the boxes and sends it at once. False, with the reason shown, when
  // a box holds no usable value or the link refused the address: nothing was sent.
  bool SendGeneratorBlock(std::uint8_t run);
  void PostDcWord(std::uint16_t reg, std::uint16_t (*word_of)(const QString&), QLineEdit* edit);

  EngineCommands& engine_;
  Dialogs& dialogs_;
  QTabWidget* panel_ = nullptr;

  QComboBox* wave_type_ = nullptr;
  QComboBox* dac_vpp_ = nullptr;
  QComboBox* dac_offset_ = nullptr;
  QComboBox* sqr_freq_ = nullptr;
  QComboBox* duty_ = nullptr;
  QComboBox* sqr_count_ = nullptr;
  QPushButton* sqr_start_ = nullptr;
  QPushButton* sqr_stop_ = nullptr;
  ValueLabel* dac_state_ = nullptr;
  bool generator_on_ = false;

  QLineEdit* dac_input_ = nullptr;
  QLineEdit* dac_curr_ = nullptr;
  QLabel* tvcc_label_ = nullptr;
  QComboBox* tvcc_ = nullptr;
};

}  // namespace velmax
