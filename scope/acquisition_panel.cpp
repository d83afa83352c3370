// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/acquisition_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/acquisition_items.h"
#include "core/register_map.h"
#include "core/scope_tables.h"
#include "core/setup_file.h"
#include "link/engine_commands.h"
#include "platform/accessible_names.h"
#include "platform/translation.h"
#include "platform/velmax_application.h"
#include "scope/display_rules.h"
#include "scope/probe_choice.h"
#include "scope/wave_display.h"
#include "widgets/combo_index.h"
#include "widgets/item_texts.h"
#include "widgets/named.h"
#include "widgets/radio_group.h"
#include "widgets/value_label.h"

namespace velmax {

namespace {

// Builds the acquisition controls of the scope and turns each change into register writes and axis
// placement. The widgets themselves hold the settings: Settings() reads them afresh, and
// ButtonStartDSOClick() packs them into one block, which is how trigger changes, mode changes and
// the start button all reach the instrument. Range, rate, depth, coupling and current range go out
// as single register writes instead. A change to a voltage mode is done in two steps, with
// mode_step_timer_ between them. Voltages are shown at the probe's tip, so a change of range,
// probe, mode or trigger channel has to pass through ShowTriggerVolts().
constexpr int kModeChangeStepMs = 10;

// A fixed list with its label; the label's text, without the colon, names the box.
QComboBox* AddCombo(QFormLayout* form, QWidget* parent, const char* name, const QString& label,
                    const QStringList& items, int start) {
  auto* box = Named(new QComboBox(parent), name, NameFromLabel(label));
  box->addItems(items);
  box->setCurrentIndex(start);
  form->addRow(new QLabel(label, parent), box);
  return box;
}

// Adds a row with a bar, a label for its position and, if given, one more widget beside them.
// Returns the bar and hands the label back through value_label. The label is not tied to the bar
// here: the caller's change handler has to keep it up to date.
QScrollBar* AddBar(QFormLayout* form, QWidget* parent, const char* name, const char* label_name,
                   const QString& label, int maximum, int start, ValueLabel** value_label,
                   QWidget* beside = nullptr) {
  auto* bar = Named(new QScrollBar(Qt::Horizontal, parent), name, NameFromLabel(label));
  bar->setRange(0, maximum);
  bar->setValue(start);
  bar->setMinimumWidth(120);
  // In the Tab order, moved by the arrows (1 % of the bar) and the page keys (10 %).
  bar->setFocusPolicy(Qt::StrongFocus);
  bar->setInvertedControls(false);  // Right and Page Up raise the value, as on a slider
  // The floors keep short bars usable: a maximum of 50 would give a step of 50 / 100 = 0, which is
  // raised to 1. A maximum of 65535 gives steps of 655 and pages of 6553.
  bar->setSingleStep(std::max(1, maximum / 100));
  bar->setPageStep(std::max(10, maximum / 10));
  auto* value =
      Named(new ValueLabel(NameFromLabel(label), QString::number(start), parent), label_name);
  value->setMinimumWidth(40);
  auto* row = new QHBoxLayout;
  row->addWidget(bar, 1);
  row->addWidget(value);
  if (beside != nullptr) row->addWidget(beside);
  form->addRow(new QLabel(label, parent), row);
  *value_label = value;
  return bar;
}

}  // namespace

// The order matters: ShowTriggerVolts() needs the widgets of both panels, because the probe
// factors depend on the measuring mode, whose box BuildModePanel() makes.
AcquisitionPanel::AcquisitionPanel(EngineCommands& engine, WaveDisplay& display, QWidget* parent)
    : QObject(parent), engine_(engine), display_(display) {
  mode_step_timer_.setSingleShot(true);
  mode_step_timer_.setInterval(kModeChangeStepMs);
  // The handlers that send (and may find the address unusable) show what they throw.
  connect(&mode_step_timer_, &QTimer::timeout, this,
          Guarded(this, &AcquisitionPanel::FinishModeChange));
  BuildPanel(parent);
  BuildModePanel(parent);
  ShowTriggerVolts();
  ShowState();
}

void AcquisitionPanel::SetLinkOpen(bool open) {
  if (link_open_ == open) return;
  link_open_ = open;
  ShowState();
}

// A stopped acquisition is reported as stopped whether or not the link is open; the missing link
// is mentioned only while the wave is meant to be read.
QString AcquisitionPanel::StateText() const {
  if (!auto_read_wave_->isChecked()) return T("已停止");
  if (!link_open_) return T("未采集：链路未打开");
  return T("采集中（%1）").arg(trig_mode_->currentText());
}

void AcquisitionPanel::ShowState() {
  const bool running = auto_read_wave_->isChecked();
  // Grey when stopped, green when running over an open link, orange when waiting for one: the same
  // three cases, in the same order, as StateText().
  const char* colour = !running ? "#808080" : link_open_ ? "#1a9c3c" : "#d06000";
  state_label_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour));
  state_label_->SetValue(StateText());
}

// Creates the widgets with their starting values first and connects them last, so that building
// the panel writes nothing to the instrument.
void AcquisitionPanel::BuildPanel(QWidget* parent) {
  panel_ = new QWidget(parent);
  panel_->setObjectName(QStringLiteral("ScopeAcquisitionPanel"));
  auto* form = new QFormLayout;
  form->setContentsMargins(0, 0, 0, 0);
  form->setVerticalSpacing(3);

  freq_ = AddCombo(form, panel_, "ComboBoxFreq", T("采样频率(Hz）："), Items(items::kRateItems),
                   scope::kDefaultRateIndex);
  sample_size_ =
      AddCombo(form, panel_, "ComboBoxSampleSize", T("采样深度："), Items(items::kDepthItems), 0);
  trig_chan_ = AddCombo(form, panel_, "ComboBoxTrigChan", T("触发通道："),
                        Items(scope::kTriggerChannelItems), 0);
  trig_mode_ = AddCombo(form, panel_, "ComboBoxTrigMode", T("触发模式："),
                        Items(scope::kTriggerModeItems), 0);
  trig_edge_ = AddCombo(form, panel_, "ComboBoxTrigEdge", T("触发边沿："),
                        Items(scope::kTriggerEdgeItems), 0);
  // The level in volts of the trigger channel's range, beside the raw position.
  trig_volts_label_ = Named(new ValueLabel(T("触发电压 (V)"), QString(), panel_), "LabelTrigVolt");
  trig_volts_label_->setMinimumWidth(64);
  trig_volts_label_->setToolTip(T("触发电压换算成触发通道量程内的电压"));
  trig_level_ = AddBar(form, panel_, "ScrollBarTrigLevel", "LabelTrigLevel", T("触发电压："),
                       scope::kTriggerLevelMax, scope::kTriggerLevelStart, &trig_level_label_,
                       trig_volts_label_);
  trig_level_label_->setToolTip(T("触发电压的原始值（0 … 65535，32767 为量程中点）"));
  // The level typed in volts of the trigger channel's range; it moves the bar, whose
  // position is what the block sends.
  trig_volts_box_ = Named(new QDoubleSpinBox(panel_), "SpinTrigVolts", T("触发电压 (V)"));
  // Three decimals, as in TriggerVoltsText(), so the box and the label agree. Set before any
  // range, since the box rounds its limits to its decimals.
  trig_volts_box_->setDecimals(3);
  trig_volts_box_->setSuffix(QStringLiteral(" V"));
  // Reports a typed value when the entry is finished. With tracking on, each digit of "1.25" would
  // move the bar and send a block of its own.
  trig_volts_box_->setKeyboardTracking(false);
  form->addRow(new QLabel(T("电平(V)："), panel_), trig_volts_box_);
  trig_pos_ = AddBar(form, panel_, "ScrollBarTrigPos", "LabelTrigPos", T("触发位置："),
                     scope::kTriggerPositionMax, scope::kTriggerPositionStart, &trig_pos_label_);
  trig_pos_->setAccessibleDescription(QStringLiteral("%1%").arg(trig_pos_->value()));

  ch1_gain_ =
      Named(new RadioGroup(T("CH1量程"), Items(items::kRangeItems), 2, panel_), "Radio_CH1Gain");
  ch2_gain_ =
      Named(new RadioGroup(T("CH2量程"), Items(items::kRangeItems), 2, panel_), "Radio_CH2Gain");
  auto* ch1_ac = Named(new QPushButton(QStringLiteral("AC"), panel_), "Button22", "CH1 AC");
  auto* ch1_dc = Named(new QPushButton(QStringLiteral("DC"), panel_), "Button23", "CH1 DC");
  auto* ch2_ac = Named(new QPushButton(QStringLiteral("AC"), panel_), "Button29", "CH2 AC");
  auto* ch2_dc = Named(new QPushButton(QStringLiteral("DC"), panel_), "Button24", "CH2 DC");
  // First index: channel minus 1. Second index: 0 for AC and 1 for DC, the same numbers that
  // Couple() writes to the register and a setup stores.
  coupling_buttons_[0][0] = ch1_ac;
  coupling_buttons_[0][1] = ch1_dc;
  coupling_buttons_[1][0] = ch2_ac;
  coupling_buttons_[1][1] = ch2_dc;
  for (auto& pair : coupling_buttons_) {
    for (QPushButton* button : pair) {
      // Checked by code only (ShowCoupling): a click posts, and the buttons then show it.
      button->setCheckable(true);
      // Buttons that share a parent and are auto-exclusive form one group, so all four would allow
      // a single pressed button between them; ShowCoupling() handles each pair separately instead.
      button->setAutoExclusive(false);
    }
    pair[0]->setToolTip(T("交流耦合（启动采集、改变触发或测量模式时恢复为直流）"));
    pair[1]->setToolTip(T("直流耦合"));
  }
  ShowCoupling(1, 1);
  ShowCoupling(2, 1);
  auto* ranges = new QGridLayout;
  ranges->setSpacing(2);
  ranges->addWidget(ch1_gain_, 0, 0, 1, 2);
  ranges->addWidget(ch2_gain_, 0, 2, 1, 2);
  ranges->addWidget(ch1_ac, 1, 0);
  ranges->addWidget(ch1_dc, 1, 1);
  ranges->addWidget(ch2_ac, 1, 2);
  ranges->addWidget(ch2_dc, 1, 3);

  // Each channel's enable and probe under its range.
  en_ch1_ = Named(new QCheckBox(QStringLiteral("CH1"), panel_), "CheckBoxEnCH1");
  en_ch1_->setChecked(true);
  en_ch1_->setEnabled(false);  // CH1 is always on
  en_ch2_ = Named(new QCheckBox(QStringLiteral("CH2"), panel_), "CheckBoxEnCH2");
  en_ch2_->setChecked(true);
  probes_ = new ProbeChoice(panel_);
  ranges->addWidget(en_ch1_, 2, 0);
  ranges->addLayout(probes_->Row(1), 2, 1);
  ranges->addWidget(en_ch2_, 2, 2);
  ranges->addLayout(probes_->Row(2), 2, 3);

  auto* start = Named(new QPushButton(T("启动采集"), panel_), "ButtonStartDSO");
  auto* stop = Named(new QPushButton(T("停止采集"), panel_), "ButtonStopDSO");
  start_button_ = start;
  stop_button_ = stop;
  auto* run = new QHBoxLayout;
  run->addWidget(start);
  run->addWidget(stop);
  auto_read_wave_ = Named(new QCheckBox(T("自动刷新波形"), panel_), "CheckBoxAutoReadWave");
  state_label_ = Named(new ValueLabel(T("采集状态"), QString(), panel_), "LabelAcqState");
  state_label_->setWordWrap(true);

  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addLayout(form);
  column->addLayout(ranges);
  column->addLayout(run);
  column->addWidget(state_label_);
  column->addWidget(auto_read_wave_);

  // The register is written before the signal goes out, so listeners run after the new rate has
  // been handed to the engine.
  connect(freq_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
    ComboBoxFreqClick();
    emit SampleRateIndexChanged(SampleRateIndex());
  });
  connect(sample_size_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
    ComboBoxSampleSizeChange();
    emit SampleCountChanged(SampleCount());
  });
  // Two slots hang on this box, and Qt runs them in the order connected: the block is sent first,
  // then the volts are worked out again, as the other channel may have another range or probe.
  connect(trig_chan_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          Guarded(this, &AcquisitionPanel::ComboBoxTrigChanChange));
  connect(trig_chan_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &AcquisitionPanel::ShowTriggerVolts);
  connect(trig_mode_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          Guarded(this, &AcquisitionPanel::ComboBoxTrigModeChange));
  connect(trig_edge_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          Guarded(this, &AcquisitionPanel::ComboBoxTrigEdgeChange));
  connect(trig_level_, &QScrollBar::valueChanged, this,
          Guarded(this, &AcquisitionPanel::ScrollBarTrigLevelChange));
  // The lambda drops the signal's value; TypedTriggerVolts() reads the box itself.
  connect(trig_volts_box_, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
          [this, start = Guarded(this, &AcquisitionPanel::TypedTriggerVolts)] { start(); });
  connect(trig_pos_, &QScrollBar::valueChanged, this,
          Guarded(this, &AcquisitionPanel::ScrollBarTrigPosChange));
  connect(ch1_gain_, &RadioGroup::Click, this, &AcquisitionPanel::Radio_CH1GainClick);
  connect(ch2_gain_, &RadioGroup::Click, this, &AcquisitionPanel::Radio_CH2GainClick);
  connect(probes_, &ProbeChoice::Changed, this, &AcquisitionPanel::ProbeChanged);
  connect(ch1_ac, &QPushButton::clicked, this, &AcquisitionPanel::Button22Click);
  connect(ch1_dc, &QPushButton::clicked, this, &AcquisitionPanel::Button23Click);
  connect(ch2_ac, &QPushButton::clicked, this, &AcquisitionPanel::Button29Click);
  connect(ch2_dc, &QPushButton::clicked, this, &AcquisitionPanel::Button24Click);
  connect(start, &QPushButton::clicked, this,
          Guarded(this, &AcquisitionPanel::ButtonStartDSOClick));
  connect(stop, &QPushButton::clicked, this, Guarded(this, &AcquisitionPanel::ButtonStopDSOClick));
  connect(auto_read_wave_, &QCheckBox::toggled, this, &AcquisitionPanel::AutoReadWaveChanged);
  connect(auto_read_wave_, &QCheckBox::toggled, this, &AcquisitionPanel::ShowState);
  // The state text names the trigger mode while acquisition runs, so a change of mode has to
  // refresh it.
  connect(trig_mode_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &AcquisitionPanel::ShowState);
  connect(en_ch1_, &QCheckBox::toggled, this, &AcquisitionPanel::ChannelsChanged);
  connect(en_ch2_, &QCheckBox::toggled, this, &AcquisitionPanel::ChannelsChanged);
}

void AcquisitionPanel::BuildModePanel(QWidget* parent) {
  mode_panel_ = new QWidget(parent);
  mode_panel_->setObjectName(QStringLiteral("ScopeModePanel"));
  mode_layout_ = new QFormLayout(mode_panel_);
  mode_layout_->setContentsMargins(0, 0, 0, 0);
  mode_layout_->setVerticalSpacing(3);
  dso_mode_ = AddCombo(mode_layout_, mode_panel_, "ComboBoxDSO_Mode", T("测量模式："),
                       Items(items::kModeItems), 0);
  curr_gain_ = AddCombo(mode_layout_, mode_panel_, "ComboBoxCurrGain", T("电流量程："),
                        Items(items::kCurrentRangeItems), 0);
  // Connected after both boxes have their starting items, so the first selection does not count as
  // a mode change.
  connect(dso_mode_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          Guarded(this, &AcquisitionPanel::ComboBoxDSO_ModeChange));
  connect(curr_gain_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &AcquisitionPanel::ComboBoxCurrGainChange);
}

// A snapshot of the widgets, taken for each block and for each saved setup. The range indexes are
// passed on as the groups give them; RangeSelected() is what replaces an index outside the table
// by 0.
scope::AcquisitionSettings AcquisitionPanel::Settings() const {
  scope::AcquisitionSettings s;
  s.measuring_mode = ComboItemIndex(dso_mode_);
  s.ch1_range = ch1_gain_->ItemIndex();
  s.ch2_range = ch2_gain_->ItemIndex();
  s.rate_index = ComboItemIndex(freq_);
  s.depth_index = ComboItemIndex(sample_size_);
  s.trigger_level = trig_level_->value();
  s.trigger_position = trig_pos_->value();
  s.trigger_mode = ComboItemIndex(trig_mode_);
  s.trigger_channel = ComboItemIndex(trig_chan_);
  s.trigger_edge = ComboItemIndex(trig_edge_);
  s.ch1_enabled = en_ch1_->isChecked();
  s.ch2_enabled = en_ch2_->isChecked();
  return s;
}

std::uint32_t AcquisitionPanel::SampleCount() const {
  // The box always has an item chosen; never shift by a negative or oversized count.
  return scope::DepthSamples(ComboItemIndex(sample_size_));
}

int AcquisitionPanel::SampleRateIndex() const { return ComboItemIndex(freq_); }
bool AcquisitionPanel::AutoReadWave() const { return auto_read_wave_->isChecked(); }
int AcquisitionPanel::MeasuringMode() const { return ComboItemIndex(dso_mode_); }
int AcquisitionPanel::CurrentRangeIndex() const { return ComboItemIndex(curr_gain_); }

bool AcquisitionPanel::ChannelEnabled(int channel) const {
  return (channel == 1 ? en_ch1_ : en_ch2_)->isChecked();
}

void AcquisitionPanel::SelectFirstRanges() {
  ch1_gain_->SetItemIndex(0);
  ch2_gain_->SetItemIndex(0);
}

// Sends the complete set of settings in one block, whichever of them changed, and leaves the panel
// in the running state. Trigger and mode handlers end here too, so touching one of those controls
// while acquisition is stopped starts it again.
void AcquisitionPanel::ButtonStartDSOClick() {
  const scope::AcquisitionSettings settings = Settings();
  const scope::AcquisitionBlock block = scope::BuildAcquisitionBlock(settings);
  // If this throws, the steps below are skipped: the buttons keep their state and the refresh box
  // is not ticked for a start that was not sent.
  engine_.Immediate10H(reg::kAcquisitionBlock, reg::kAcquisitionBlockCount, block.data());
  // The block sets both channels back to DC coupling.
  ShowCoupling(1, 1);
  ShowCoupling(2, 1);
  // Ticking the box also runs ShowState() through its signal; if it is ticked already, no signal
  // is sent.
  auto_read_wave_->setChecked(true);
  if (!link_open_) emit StartedWithoutLink();
}

// Reads the pressed button, not the stored choice: 1 for DC and 0 for AC.
int AcquisitionPanel::Coupling(int channel) const {
  return coupling_buttons_[channel == 1 ? 0 : 1][1]->isChecked() ? 1 : 0;
}

// Sets both buttons of the pair explicitly, since nothing else releases the other one. This
// changes the display alone and writes no register.
void AcquisitionPanel::ShowCoupling(int channel, int coupling) {
  QPushButton* const* pair = coupling_buttons_[channel == 1 ? 0 : 1];
  pair[0]->setChecked(coupling == 0);
  pair[1]->setChecked(coupling != 0);
}

// Three decimals, with values that would round to zero shown without a sign: -0.0002 gives
// "0.000V" and 1.2346 gives "1.235V".
QString AcquisitionPanel::TriggerVoltsText(double volts) {
  // Mid scale is a hair below 0 V; it reads 0.000 V, not -0.000 V.
  if (std::fabs(volts) < 0.0005) volts = 0.0;
  return QString::asprintf("%0.3fV", volts);
}

ProbeFactors AcquisitionPanel::AppliedProbes() const {
  // The qualified name is needed: inside the class, AppliedProbes alone finds this member, which
  // takes no arguments.
  return velmax::AppliedProbes(probes_->Factors(), MeasuringMode());
}

// The range's full scale at the input, multiplied by the probe factor in use, which gives volts at
// the tip: a 5 V range with a x10 probe is shown as 50 V. A group with nothing chosen counts as
// range 0, so the table is not indexed out of bounds.
double AcquisitionPanel::ShownFullScale(int channel) const {
  int range = (channel == 2 ? ch2_gain_ : ch1_gain_)->ItemIndex();
  if (range < 0 || range >= scope::kRangeCount) range = 0;
  return scope::kFullScale[static_cast<std::size_t>(range)] * AppliedProbes().Of(channel);
}

double AcquisitionPanel::TriggerFullScale() const { return ShownFullScale(TriggerChannel()); }

// Works out the level in volts from the bar's position and brings the label, the bar's accessible
// description and the input box in line with it. The bar itself is not moved: its raw position
// stays the setting, and only its meaning in volts follows the range and the probe. Announces
// TriggerChanged each time, even if the volts come out the same.
void AcquisitionPanel::ShowTriggerVolts() {
  const double full_scale = TriggerFullScale();
  const double volts = scope::TriggerLevelVolts(trig_level_->value(), full_scale);
  trig_volts_label_->SetValue(TriggerVoltsText(volts));
  trig_level_->setAccessibleDescription(TriggerVoltsText(volts));
  // Blocked before the range is set, because a narrower range can clamp the value and signal it as
  // well. A signal from here would be taken for typed input and move the bar to the box's rounded
  // volts.
  const QSignalBlocker quiet(trig_volts_box_);
  trig_volts_box_->setRange(-full_scale, full_scale);
  trig_volts_box_->setSingleStep(full_scale / 100);
  trig_volts_box_->setValue(volts);
  emit TriggerChanged();
}

double AcquisitionPanel::TriggerVolts() const {
  return scope::TriggerLevelVolts(trig_level_->value(), TriggerFullScale());
}

int AcquisitionPanel::TriggerPositionPercent() const { return trig_pos_->value(); }
// The second item is CH2; any other index, including none chosen, counts as CH1.
int AcquisitionPanel::TriggerChannel() const { return ComboItemIndex(trig_chan_) == 1 ? 2 : 1; }

void AcquisitionPanel::SetTriggerVolts(double volts) {
  // The volts at the probe's tip: the bar's position is that of the same voltage at the input.
  const double full_scale = TriggerFullScale();
  // Maps minus to plus full scale onto the whole bar, clamping what lies outside. On a bar of 0 to
  // 65535 with a full scale of 5 V, 2.5 V gives (0.5 + 1) / 2 * 65535 = 49151.25, so position
  // 49151.
  const double position =
      (std::clamp(volts / full_scale, -1.0, 1.0) + 1.0) / 2.0 * scope::kTriggerLevelMax;
  // A new position runs ScrollBarTrigLevelChange(), which sends the block. An unchanged one sends
  // no signal, and then the call below is what replaces the typed number by the level in force.
  trig_level_->setValue(static_cast<int>(std::lround(position)));
  ShowTriggerVolts();  // the box shows the level the bar can hold
}

void AcquisitionPanel::TypedTriggerVolts() { SetTriggerVolts(trig_volts_box_->value()); }

void AcquisitionPanel::SetTriggerPositionPercent(int percent) {
  trig_pos_->setValue(std::clamp(percent, 0, scope::kTriggerPositionMax));
}

void AcquisitionPanel::ButtonStopDSOClick() {
  // Unticked first: once the stop has gone out the engine starts no read-out.
  auto_read_wave_->setChecked(false);
  engine_.Immediate06H(reg::kAcquisitionRun, 0);
}

void AcquisitionPanel::Radio_CH1GainClick() { RangeSelected(1); }
void AcquisitionPanel::Radio_CH2GainClick() { RangeSelected(2); }

// Writes the channel's range, then rescales its axis and the trigger volts, both of which depend
// on it. Also called by the mode change without any click, to send the range again and restore the
// voltage axis.
void AcquisitionPanel::RangeSelected(int channel) {
  RadioGroup& group = channel == 1 ? *ch1_gain_ : *ch2_gain_;
  const int index = group.ItemIndex();
  if (index < 0 || index >= scope::kRangeCount) {
    // Choosing item 0 runs this handler again, which does the rest.
    group.SetItemIndex(0);
    return;
  }
  engine_.PostWrite06H(channel == 1 ? reg::kCh1Range : reg::kCh2Range,
                       static_cast<std::uint16_t>(index));
  display_.PlaceRangeAxis(channel, ShownFullScale(channel));
  ShowTriggerVolts();
}

// No register is written here: a probe factor changes how voltages are shown, not what the
// instrument measures. In the current mode CH1 has no probe, so a change for it leaves the axes
// alone.
void AcquisitionPanel::ProbeChanged(int channel) {
  if (MeasuringMode() != scope::kHighSideCurrentMode) {
    display_.PlaceRangeAxis(channel, ShownFullScale(channel));
  } else if (channel == 2) {
    // CH1 stays in mA; CH2 is a voltage at its probe's tip.
    const scope::AxisLimits limits = scope::Scaled(scope::kCurrentModeCh2Axis, AppliedProbes().ch2);
    display_.Chart1().SetAxisRange(ChartAxis::Right, limits.minimum, limits.maximum);
  }
  ShowTriggerVolts();
  emit ProbesChanged();
}

void AcquisitionPanel::PlaceCurrentAxis() {
  const scope::AxisLimits limits = scope::CurrentModeCh1Axis(ComboItemIndex(curr_gain_));
  display_.Chart1().SetAxisRange(ChartAxis::Left, limits.minimum, limits.maximum);
  display_.LeftAxisPlacedByRange();
}

// The current mode is entered in one go. The voltage modes take two steps: CH1's range now, then
// CH2's range and the start block from FinishModeChange() once the timer has run out.
void AcquisitionPanel::ComboBoxDSO_ModeChange() {
  ChartView& chart = display_.Chart1();
  // Cancels the second step of an earlier change. If it still ran after a quick switch to the
  // current mode, it would place CH2's voltage range over the axes of that mode.
  mode_step_timer_.stop();
  // CH1's current goes through the instrument's own shunt: its probe takes no part.
  const bool current = MeasuringMode() == scope::kHighSideCurrentMode;
  probes_->Box(1)->setEnabled(!current);
  if (current) {
    // Also read by the steps of SetupSteps(), which leave a disabled group alone.
    ch1_gain_->setEnabled(false);
    ch2_gain_->setEnabled(false);
    display_.ShowCurrentModeAxes(ComboItemIndex(curr_gain_), AppliedProbes().ch2);
    ButtonStartDSOClick();
    ShowTriggerVolts();  // no level line on the mA axis, and CH1's volts without its probe
    return;
  }
  ch1_gain_->setEnabled(true);
  ch2_gain_->setEnabled(true);
  chart.SetAxisTitle(ChartAxis::Left, QStringLiteral("(V)"));
  // Sends CH1's range and puts its axis back to volts after the current mode may have set it to
  // mA.
  Radio_CH1GainClick();
  mode_step_timer_.start();  // FinishModeChange: the CH2 range, then start acquisition
}

// The second half of a change to a voltage mode. The start block comes last and is built from the
// widgets as they stand now, so a setting changed during the wait is included.
void AcquisitionPanel::FinishModeChange() {
  Radio_CH2GainClick();
  ButtonStartDSOClick();
}

void AcquisitionPanel::ComboBoxCurrGainChange() {
  // The register takes 0 for the first item and 1 for any other.
  engine_.PostWrite06H(reg::kCurrentRange, ComboItemIndex(curr_gain_) == 0 ? 0 : 1);
  // In the voltage modes the left axis belongs to CH1's range, so the new current range is written
  // but not drawn; it is picked up when the current mode is entered.
  if (MeasuringMode() == scope::kHighSideCurrentMode) PlaceCurrentAxis();
}

// Runs on each change of the selection, by code as well as by the user, and so also when a setup
// is loaded. The depth box works the same way.
void AcquisitionPanel::ComboBoxFreqClick() {
  engine_.PostWrite06H(reg::kSampleRate, static_cast<std::uint16_t>(ComboItemIndex(freq_)));
}

void AcquisitionPanel::ComboBoxSampleSizeChange() {
  engine_.PostWrite06H(reg::kCaptureDepth,
                       static_cast<std::uint16_t>(ComboItemIndex(sample_size_)));
}

void AcquisitionPanel::Button22Click() { Couple(1, 0); }
void AcquisitionPanel::Button23Click() { Couple(1, 1); }
void AcquisitionPanel::Button29Click() { Couple(2, 0); }
void AcquisitionPanel::Button24Click() { Couple(2, 1); }

void AcquisitionPanel::Couple(int channel, int dc) {
  engine_.PostWrite06H(channel == 1 ? reg::kCh1Coupling : reg::kCh2Coupling,
                       static_cast<std::uint16_t>(dc));
  // The choice that SaveSetup() stores; it does not look at the buttons.
  coupling_[channel - 1] = dc;
  // Clicking a checkable button toggles it first, so clicking the pressed one would release it;
  // this presses it again.
  ShowCoupling(channel, dc);
}

// Stores list positions and raw bar values, not volts or hertz, so a change in the order of a list
// changes what older setups mean. CH1's enable is left out because it is always on.
void AcquisitionPanel::SaveSetup(SetupValues& setup) const {
  const scope::AcquisitionSettings s = Settings();
  const std::pair<const char*, int> values[] = {
      {"measuring_mode", s.measuring_mode},
      {"current_range", CurrentRangeIndex()},
      {"ch1_range", s.ch1_range},
      {"ch2_range", s.ch2_range},
      {"ch1_coupling", coupling_[0]},
      {"ch2_coupling", coupling_[1]},
      {"sample_rate", s.rate_index},
      {"depth", s.depth_index},
      {"trigger_channel", s.trigger_channel},
      {"trigger_mode", s.trigger_mode},
      {"trigger_edge", s.trigger_edge},
      {"trigger_level", s.trigger_level},
      {"trigger_position", s.trigger_position},
      {"ch2_enabled", s.ch2_enabled ? 1 : 0},
      {"ch1_probe_milli", ProbeChoice::Thousandths(probes_->Factors().ch1)},
      {"ch2_probe_milli", ProbeChoice::Thousandths(probes_->Factors().ch2)},
  };
  // A value that fits no key (no coupling pressed yet) is left out.
  for (const auto& [key, value] : values) setup.Set(key, value);
}

// Returns the changes as a list of steps for the caller to run; nothing is changed while the list
// is built. The steps act through the widgets, so each runs the same handlers as a user's change,
// register writes included. They hold plain pointers to the widgets and must not outlive the
// panel. The mode comes first because it decides whether the range groups accept a choice.
std::vector<SetupStep> AcquisitionPanel::SetupSteps(const SetupValues& setup) {
  std::vector<SetupStep> steps;
  auto combo = [&](const char* key, QComboBox* box) {
    // A key the setup lacks adds no step, and the control keeps its value. The value is captured
    // by copy, since the step runs after this function has returned. An index that is already
    // selected sends no signal, so nothing is written for it.
    if (const auto v = setup.Get(key)) steps.push_back([box, v] { box->setCurrentIndex(*v); });
  };
  auto bar = [&](const char* key, QScrollBar* scroll) {
    if (const auto v = setup.Get(key)) steps.push_back([scroll, v] { scroll->setValue(*v); });
  };
  combo("measuring_mode", dso_mode_);
  combo("current_range", curr_gain_);
  // A setup written before the probes were kept was written with x1 probes.
  for (int channel = 1; channel <= 2; ++channel) {
    // Factors are kept as whole thousandths because setup values are integers: 1000 is x1 and
    // 10000 is x10.
    const int thousandths =
        setup.Get(channel == 1 ? "ch1_probe_milli" : "ch2_probe_milli").value_or(1000);
    steps.push_back([probes = probes_, channel, thousandths] {
      probes->SetFactor(channel, ProbeChoice::FromThousandths(thousandths));
    });
  }
  // A range group that the mode disables takes no choice, as it takes no click.
  for (const auto& [key, group] :
       {std::pair("ch1_range", ch1_gain_), std::pair("ch2_range", ch2_gain_)}) {
    if (const auto v = setup.Get(key)) {
      // Copied under its own name because C++17 lambdas cannot capture a structured binding
      // directly.
      steps.push_back([group = group, v] {
        // Tested when the step runs, not when the list is built: the mode step before it may have
        // just enabled or disabled the group.
        if (group->isEnabled()) group->SetItemIndex(*v);
      });
    }
  }
  for (int channel = 0; channel < 2; ++channel) {
    if (const auto v = setup.Get(channel == 0 ? "ch1_coupling" : "ch2_coupling")) {
      QPushButton* button = coupling_buttons_[channel][*v];
      // A click goes through Couple() and so writes the register, even if that button is shown as
      // pressed; setChecked() would change the display alone.
      steps.push_back([button] { button->click(); });
    }
  }
  combo("sample_rate", freq_);
  combo("depth", sample_size_);
  combo("trigger_channel", trig_chan_);
  combo("trigger_mode", trig_mode_);
  combo("trigger_edge", trig_edge_);
  bar("trigger_level", trig_level_);
  bar("trigger_position", trig_pos_);
  if (const auto v = setup.Get("ch2_enabled")) {
    steps.push_back([box = en_ch2_, v] { box->setChecked(*v != 0); });
  }
  return steps;
}

// Updates what is shown before sending, so the label and volts follow the bar even if the send
// fails. Each new position sends a complete block.
void AcquisitionPanel::ScrollBarTrigLevelChange() {
  trig_level_label_->SetValue(QString::number(trig_level_->value()));
  ShowTriggerVolts();
  ButtonStartDSOClick();
}

void AcquisitionPanel::ScrollBarTrigPosChange() {
  trig_pos_label_->SetValue(QString::number(trig_pos_->value()));
  trig_pos_->setAccessibleDescription(QStringLiteral("%1%").arg(trig_pos_->value()));
  // Emitted here directly because the position does not affect the volts, and so
  // ShowTriggerVolts(), which announces the level's changes, is not called.
  emit TriggerChanged();
  ButtonStartDSOClick();
}

// The trigger boxes have no register write of their own: Settings() picks the new choice up from
// the box when the block is built.
void AcquisitionPanel::ComboBoxTrigChanChange() { ButtonStartDSOClick(); }
void AcquisitionPanel::ComboBoxTrigModeChange() { ButtonStartDSOClick(); }
void AcquisitionPanel::ComboBoxTrigEdgeChange() { ButtonStartDSOClick(); }

}  // namespace velmax
