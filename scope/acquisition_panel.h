// SPDX-License-Identifier: GPL-3.0-or-later
// The acquisition panel at the right of the "示波器" tab (sample rate, depth, trigger, input
// ranges and coupling, channel enables, "启动采集" / "停止采集", "自动刷新波形") and the mode
// panel below the chart (measuring mode, current range, and room for the TVCC choice). Each
// choice is written to the instrument's acquisition registers; the range and mode choices
// also set the vertical axes of Chart1.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "core/acquisition_block.h"
#include "core/probes.h"
#include "platform/setup_runner.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QScrollBar;
class QWidget;

namespace velmax {

class EngineCommands;
class ProbeChoice;
class RadioGroup;
class SetupValues;
class ValueLabel;
class WaveDisplay;

class AcquisitionPanel : public QObject {
  Q_OBJECT

 public:
  // Builds both panels under `parent`. `display` holds the axes and offset bars that the
  // range and mode rules place.
  AcquisitionPanel(EngineCommands& engine, WaveDisplay& display, QWidget* parent);

  QWidget* Panel() const { return panel_; }           // the right-hand acquisition panel
  QWidget* ModePanel() const { return mode_panel_; }  // measuring mode and current range
  // The mode panel's rows: the TVCC choice of the outputs joins here.
  QFormLayout* ModePanelLayout() const { return mode_layout_; }
  QPushButton* StartButton() const { return start_button_; }           // ButtonStartDSO
  QPushButton* StopButton() const { return stop_button_; }             // ButtonStopDSO
  ValueLabel* TriggerVoltsLabel() const { return trig_volts_label_; }  // LabelTrigVolt
  ValueLabel* StateLabel() const { return state_label_; }              // LabelAcqState
  // The coupling that holds on a channel, as its buttons show it: 0 AC, 1 DC.
  int Coupling(int channel) const;
  static QString TriggerVoltsText(double volts);
  QDoubleSpinBox* TriggerVoltsBox() const { return trig_volts_box_; }  // SpinTrigVolts
  // The trigger level in volts of the trigger channel's range (the bar moved to the nearest
  // position), and the trigger position in percent of the capture; each moves its bar, whose
  // handler sends the block. The chart's markers use them too.
  void SetTriggerVolts(double volts);
  void SetTriggerPositionPercent(int percent);
  double TriggerVolts() const;
  int TriggerPositionPercent() const;
  int TriggerChannel() const;                                // 1 or 2
  // The probe factors chosen, and those the samples of the measuring mode now chosen are
  // multiplied by (none on CH1's current in the high-side current mode). The level axes, the
  // trigger level in volts and every value shown are at the probe's tip; the words sent are
  // those of x1 for the same voltage at the input.
  ProbeChoice& Probes() const { return *probes_; }
  ProbeFactors AppliedProbes() const;
  QComboBox* SampleSizeBox() const { return sample_size_; }  // ComboBoxSampleSize

  // The controls as the acquisition block reads them.
  scope::AcquisitionSettings Settings() const;
  std::uint32_t SampleCount() const;  // samples per channel of the chosen depth
  int SampleRateIndex() const;        // item of ComboBoxFreq
  int MeasuringMode() const;          // item of ComboBoxDSO_Mode
  bool AutoReadWave() const;          // CheckBoxAutoReadWave ticked
  int CurrentRangeIndex() const;      // item of ComboBoxCurrGain
  bool ChannelEnabled(int channel) const;

  // The choices of both panels as setup keys; a coupling is kept once AC or DC was pressed.
  void SaveSetup(SetupValues& setup) const;
  // The changes that bring the controls to `setup`, each through its control: the mode first
  // (it enables the range groups or not), then the current range, the ranges, the couplings
  // (pressed whatever they were), rate, depth, trigger and CH2.
  std::vector<SetupStep> SetupSteps(const SetupValues& setup);
  // A mode change still has its CH2 range and start to send.
  bool ModeChangePending() const { return mode_step_timer_.isActive(); }

  // Whether the link can carry the block now (a USB port open, or the network chosen): the
  // acquisition state says so, and a start without it says so too (StartedWithoutLink).
  void SetLinkOpen(bool open);
  bool LinkOpen() const { return link_open_; }
  // What the state beside "启动采集" shows: stopped, running in the trigger mode chosen, or
  // the link closed while the refresh is ticked.
  QString StateText() const;

  // Start-up: item 0 in both range groups; each selection runs its handler.
  void SelectFirstRanges();

  void ButtonStartDSOClick();
  void ButtonStopDSOClick();
  void Radio_CH1GainClick();
  void Radio_CH2GainClick();
  void ComboBoxDSO_ModeChange();
  void ComboBoxCurrGainChange();
  void ComboBoxFreqClick();
  void ComboBoxSampleSizeChange();
  void Button22Click();  // CH1 "AC"
  void Button23Click();  // CH1 "DC"
  void Button29Click();  // CH2 "AC"
  void Button24Click();  // CH2 "DC"
  void ScrollBarTrigLevelChange();
  void ScrollBarTrigPosChange();
  void ComboBoxTrigChanChange();
  void ComboBoxTrigModeChange();
  void ComboBoxTrigEdgeChange();

 signals:
  // For the engine's view of the controls.
  void SampleCountChanged(std::uint32_t samples);
  void SampleRateIndexChanged(int rate_index);
  void AutoReadWaveChanged(bool ticked);
  // CheckBoxEnCH1 or CheckBoxEnCH2 changed: the traces shown follow at once.
  void ChannelsChanged();
  // The trigger level, position or channel changed (the markers follow).
  void TriggerChanged();
  // Acquisition was started while the link was closed: nothing reached the instrument.
  void StartedWithoutLink();
  // A channel's probe factor changed; its axis and the trigger level in volts follow already.
  void ProbesChanged();

 private:
  void BuildPanel(QWidget* parent);
  void BuildModePanel(QWidget* parent);
  void RangeSelected(int channel);
  // Half the span of the channel's level axis at its range, at the probe's tip.
  double ShownFullScale(int channel) const;
  double TriggerFullScale() const;  // ShownFullScale of the trigger channel
  void ProbeChanged(int channel);
  void PlaceCurrentAxis();
  void FinishModeChange();
  void ShowTriggerVolts();
  void ShowState();
  void TypedTriggerVolts();                      // SpinTrigVolts: its value to the bar
  void ShowCoupling(int channel, int coupling);  // the buttons: 0 AC, 1 DC held
  void Couple(int channel, int dc);              // the coupling register of `channel`: 0 AC, 1 DC

  EngineCommands& engine_;
  WaveDisplay& display_;

  QWidget* panel_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QPushButton* stop_button_ = nullptr;
  QComboBox* freq_ = nullptr;
  QComboBox* sample_size_ = nullptr;
  QComboBox* trig_chan_ = nullptr;
  QComboBox* trig_mode_ = nullptr;
  QComboBox* trig_edge_ = nullptr;
  QScrollBar* trig_level_ = nullptr;
  ValueLabel* trig_level_label_ = nullptr;
  ValueLabel* trig_volts_label_ = nullptr;  // LabelTrigVolt: the level in volts beside it
  QDoubleSpinBox* trig_volts_box_ = nullptr;
  QScrollBar* trig_pos_ = nullptr;
  ValueLabel* trig_pos_label_ = nullptr;
  RadioGroup* ch1_gain_ = nullptr;
  RadioGroup* ch2_gain_ = nullptr;
  ProbeChoice* probes_ = nullptr;
  QCheckBox* en_ch1_ = nullptr;
  QCheckBox* en_ch2_ = nullptr;
  QCheckBox* auto_read_wave_ = nullptr;
  ValueLabel* state_label_ = nullptr;
  bool link_open_ = true;

  QWidget* mode_panel_ = nullptr;
  QFormLayout* mode_layout_ = nullptr;
  QComboBox* dso_mode_ = nullptr;
  QComboBox* curr_gain_ = nullptr;
  // The coupling last pressed per channel (0 AC, 1 DC), -1 before any.
  int coupling_[2] = {-1, -1};
  // Checkable: the one down of each pair is the coupling that holds.
  QPushButton* coupling_buttons_[2][2] = {};  // [channel][0 AC, 1 DC]

  // The mode change selects the CH2 range and starts acquisition 10 ms after the CH1 range,
  // so that the engine can take the CH1 range write from the one-slot queue first. A timer,
  // not a sleep: the UI thread never waits.
  QTimer mode_step_timer_;
};

}  // namespace velmax
