// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/outputs_module.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "core/register_map.h"
#include "core/setup_file.h"
#include "link/engine_commands.h"
#include "outputs/output_items.h"
#include "outputs/output_values.h"
#include "platform/accessible_names.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "widgets/combo_index.h"
#include "widgets/named.h"
#include "widgets/value_label.h"

namespace velmax {
namespace {

// Every generator box also takes typed text; typing never adds an item.
QComboBox* MakeGeneratorBox(const char* name, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

// Clearing and refilling change the box's text, so on a connected generator box this runs
// ComboBoxWaveTypeChange with passing values, even an empty one. Nothing is sent as long as the
// generator is off, so fill the boxes before it is started. `chosen` must match an item exactly:
// findText gives -1 otherwise and the box ends up with no selection.
void Fill(QComboBox* box, const QStringList& items, const QString& chosen) {
  box->clear();
  box->addItems(items);
  box->setCurrentIndex(box->findText(chosen));
}

}  // namespace

// What sets the two DC tabs apart, so that BuildDcTab can build both. It is passed as a temporary
// and is gone once the tab is built; whatever a click needs later has to be copied out of it.
struct OutputsModule::DcTab {
  QString caption;  // tab caption, also the edit's accessible name
  QString unit;     // of the presets, for their accessible names ("-12000 mV")
  const char* tab_name;
  const char* edit_name;
  const char* out_name;
  const char* preset_prefix;  // presets are <prefix>0 ... <prefix>30 in caption order
  const std::array<int, 31>& presets;
  void (OutputsModule::*preset_click)(QAbstractButton*);
  void (OutputsModule::*out_click)();
};

// panel_ has to exist before the build calls, since each tab is added to it, and the order of
// those calls is the order of the tabs. The generator boxes are still empty afterwards;
// SetUpGeneratorForVoltage gives them their items.
OutputsModule::OutputsModule(EngineCommands& engine, Dialogs& dialogs, QWidget* parent)
    : QObject(parent), engine_(engine), dialogs_(dialogs) {
  // Not "输出": that is the caption of the DC tabs' buttons.
  panel_ = Named(new QTabWidget(parent), "OutputsPanel", T("信号与直流输出"));
  BuildGeneratorTab();
  dac_input_ = BuildDcTab({T("直流电压（mV）"), QStringLiteral("mV"), "TabDacVolt", "EditDacInput",
                           "ButtonDACOut", "ButtonDacVolt", kDcVoltagePresets,
                           &OutputsModule::ButtonDacVoltClick, &OutputsModule::ButtonDACOutClick});
  dac_curr_ =
      BuildDcTab({T("直流电流（uA）"), QStringLiteral("uA"), "TabDacCurr", "EditDacCurr",
                  "ButtonDacCurrOut", "ButtonDacCurr", kDcCurrentPresets,
                  &OutputsModule::ButtonDacCurrClick, &OutputsModule::ButtonDacCurrOutClick});
  BuildTvcc(parent);
}

QWidget* OutputsModule::Panel() const { return panel_; }

void OutputsModule::BuildGeneratorTab() {
  auto* tab = new QWidget(panel_);
  tab->setObjectName(QStringLiteral("TabGenerator"));
  wave_type_ = MakeGeneratorBox("ComboBoxWaveType", tab);
  dac_vpp_ = MakeGeneratorBox("ComboBoxDacVpp", tab);
  dac_offset_ = MakeGeneratorBox("ComboBoxDacOffset", tab);
  sqr_freq_ = MakeGeneratorBox("ComboBoxSqrFreq", tab);
  duty_ = MakeGeneratorBox("ComboBoxDuty", tab);
  sqr_count_ = MakeGeneratorBox("ComboBoxSqrCount", tab);

  auto* layout = new QVBoxLayout(tab);
  auto* form = new QFormLayout;
  const std::pair<QString, QComboBox*> rows[] = {
      {T("波形类型："), wave_type_},
      {T("幅度Vpp(mV)："), dac_vpp_},
      {T("直流偏移(mV)："), dac_offset_},
      {T("频率(Hz)："), sqr_freq_},
      {T("占空比："), duty_},
      {T("波形个数："), sqr_count_},
  };
  for (const auto& [label, box] : rows) {
    box->setAccessibleName(NameFromLabel(label));
    form->addRow(label, box);
    // One slot serves all the boxes because the block is sent whole, whichever box changed. The
    // signal also comes for typed text and for changes made by code: typing 150 into an empty box
    // runs the slot for 1, 15 and 150.
    connect(box, &QComboBox::currentTextChanged, this, &OutputsModule::ComboBoxWaveTypeChange);
  }
  layout->addLayout(form);

  sqr_start_ = Named(new QPushButton(T("开始输出"), tab), "ButtonSqrStart");
  sqr_stop_ = Named(new QPushButton(T("停止输出"), tab), "ButtonSqrStop");
  connect(sqr_start_, &QPushButton::clicked, this, &OutputsModule::ButtonSqrStartClick);
  connect(sqr_stop_, &QPushButton::clicked, this, &OutputsModule::ButtonSqrStopClick);
  dac_state_ = new ValueLabel(T("输出状态"), T("输出关闭"), tab);
  dac_state_->setObjectName(QStringLiteral("LabelDacState"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sqr_start_);
  buttons->addWidget(sqr_stop_);
  buttons->addWidget(dac_state_, 1);
  layout->addLayout(buttons);
  layout->addStretch(1);
  panel_->addTab(tab, T("方波/正弦/三角"));
}

QLineEdit* OutputsModule::BuildDcTab(const DcTab& spec) {
  auto* tab = new QWidget(panel_);
  tab->setObjectName(QString::fromLatin1(spec.tab_name));
  auto* layout = new QVBoxLayout(tab);

  auto* edit = Named(new QLineEdit(QStringLiteral("0"), tab), spec.edit_name, spec.caption);
  auto* out = Named(new QPushButton(T("输出"), tab), spec.out_name);
  connect(out, &QPushButton::clicked, this, spec.out_click);
  auto* top = new QHBoxLayout;
  top->addWidget(edit, 1);
  top->addWidget(out);
  layout->addLayout(top);

  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  constexpr int kColumns = 4;
  for (int i = 0; i < static_cast<int>(spec.presets.size()); ++i) {
    // The caption must stay a bare integer, because a click copies it into the edit, where it is
    // parsed. The unit therefore goes into the accessible name only.
    const QString caption = QString::number(spec.presets[i]);
    auto* preset = Named(new QPushButton(caption, tab),
                         QString::fromLatin1(spec.preset_prefix) + QString::number(i),
                         caption + " " + spec.unit);
    preset->setMinimumWidth(0);
    // The signal does not say which button was clicked, so the lambda carries it. The member
    // pointer is copied, as `spec` no longer exists when the click comes.
    connect(preset, &QPushButton::clicked, this,
            [this, preset, click = spec.preset_click] { (this->*click)(preset); });
    // Row by row, four to a row: preset 5 lands in row 1, column 1, and the last one, 30, in row
    // 7, column 2.
    grid->addWidget(preset, i / kColumns, i % kColumns);
  }
  layout->addLayout(grid);
  layout->addStretch(1);
  panel_->addTab(tab, spec.caption);
  return edit;
}

// Box and label are created here but belong to no layout until PlaceTvcc adds them to the mode
// panel's form.
void OutputsModule::BuildTvcc(QWidget* parent) {
  const QString label = T("TVCC输出电压（V）：");
  tvcc_ = Named(new QComboBox(parent), "ComboBoxTVCC", NameFromLabel(label));
  tvcc_->addItems(TvccItems());
  tvcc_->setCurrentIndex(tvcc_->findText(QStringLiteral("3.3")));
  // Acts on the user's choice only; the start-up selection writes nothing.
  connect(tvcc_, &QComboBox::activated, this, &OutputsModule::ComboBoxTVCCSelect);
  tvcc_label_ = new QLabel(label, parent);
  tvcc_label_->setBuddy(tvcc_);
}

void OutputsModule::PlaceTvcc(QFormLayout& mode_rows) { mode_rows.addRow(tvcc_label_, tvcc_); }

// The start choices make a level of 5000 mV high and -5000 mV low: offset 0 plus and minus half of
// 10000. Each choice has to be one of the items generated beside it, so a changed step or range
// must still hit it.
void OutputsModule::SetUpGeneratorForVoltage() {
  Fill(wave_type_, WaveTypeItems(), T("1-正弦波"));
  Fill(dac_vpp_, StepItems(0, 20000, 100), QStringLiteral("10000"));
  Fill(dac_offset_, StepItems(-10000, 10000, 100), QStringLiteral("0"));
  Fill(sqr_freq_, FrequencyItems(), QStringLiteral("1000"));
  Fill(duty_, StepItems(0, 100, 1), QStringLiteral("50"));
  Fill(sqr_count_, SqrCountItems(), T("无限（循环输出）"));
}

// The errors are shown here, in the boxes the application would use, rather than thrown out
// of a handler that Qt's signal dispatch calls.
bool OutputsModule::SendGeneratorBlock(std::uint8_t run) {
  QWidget* owner = panel_->window();
  try {
    // The fields are filled by position, and four of them are strings, so a swapped pair would
    // compile and send wrong levels. Those four are read as text because a typed value need not be
    // an item; the wave type goes by its item index.
    const GeneratorTexts texts{ComboItemIndex(wave_type_), dac_vpp_->currentText(),
                               dac_offset_->currentText(), sqr_freq_->currentText(),
                               duty_->currentText()};
    // All reading and range checking is done before the link is touched, so a refused box leaves
    // the instrument as it was.
    const GeneratorBlock words = GeneratorBlockWords(ReadGeneratorSettings(texts, run));
    engine_.Immediate10H(reg::kGeneratorBlock, reg::kGeneratorBlockCount, words.data());
    return true;
  } catch (const OutputRefused& refused) {
    dialogs_.ShowMessage(owner, refused.Message());
  } catch (const ConversionError& error) {
    dialogs_.ShowException(owner, QString::fromUtf8(error.what()));
  } catch (const LinkAddressError& error) {
    dialogs_.ShowException(owner, QString::fromUtf8(error.what()));
  }
  return false;
}

// The flag and the label change only after the send went through. A failed first start leaves the
// flag off, so later box changes still send nothing.
void OutputsModule::ButtonSqrStartClick() {
  if (!SendGeneratorBlock(1)) return;
  generator_on_ = true;
  dac_state_->SetValue(T("输出已打开"));
}

// Stopping sends a full block too, with run 0, so the boxes must hold usable values here as well.
// When the send fails the flag stays on, and box changes go on being sent.
void OutputsModule::ButtonSqrStopClick() {
  if (!SendGeneratorBlock(0)) return;
  generator_on_ = false;
  dac_state_->SetValue(T("输出已关闭"));
}

// While the generator is off, changes just wait in the boxes for the next start. While it is on, a
// refused value shows its reason and sends nothing, and the flag and label stay as they are.
void OutputsModule::ComboBoxWaveTypeChange() {
  if (generator_on_) SendGeneratorBlock(1);
}

// `word_of` runs before the post, so a refused text never reaches the engine. Only OutputRefused
// is caught, which is enough because DcVoltageWord and DcCurrentWord turn both non-integer texts
// and range errors into it; another converter must do the same. The text 40000, for example, is
// refused as mV but fits as uA.
void OutputsModule::PostDcWord(std::uint16_t reg, std::uint16_t (*word_of)(const QString&),
                               QLineEdit* edit) {
  try {
    engine_.PostWrite06H(reg, word_of(edit->text()));
  } catch (const OutputRefused& refused) {
    dialogs_.ShowMessage(panel_->window(), refused.Message());
  }
}

// The value goes through the edit rather than straight to the engine, so the edit shows what was
// asked for and SaveSetup stores it.
void OutputsModule::ButtonDacVoltClick(QAbstractButton* preset) {
  dac_input_->setText(preset->text());
  ButtonDACOutClick();
}

void OutputsModule::ButtonDACOutClick() { PostDcWord(reg::kDacVoltMv, DcVoltageWord, dac_input_); }

void OutputsModule::ButtonDacCurrClick(QAbstractButton* preset) {
  dac_curr_->setText(preset->text());
  ButtonDacCurrOutClick();
}

void OutputsModule::ButtonDacCurrOutClick() {
  PostDcWord(reg::kDacCurrUa, DcCurrentWord, dac_curr_);
}

// Reads the box's text, so the selection must be made before the call. "3.3" is posted as 3300; an
// empty text posts nothing.
void OutputsModule::ComboBoxTVCCSelect() {
  if (const auto mv = TvccMillivolts(tvcc_->currentText())) {
    engine_.PostWrite06H(reg::kTvccMv, *mv);
  }
}

}  // namespace velmax

namespace velmax {

void OutputsModule::SaveSetup(SetupValues& setup) const {
  // These three are stored as item indexes, not values: count index 11 stands for 20. Reordering
  // or inserting items would change what saved setups mean.
  setup.Set("generator_wave_type", ComboItemIndex(wave_type_));
  setup.Set("generator_count", ComboItemIndex(sqr_count_));
  setup.Set("tvcc", ComboItemIndex(tvcc_));
  const std::pair<const char*, QString> numbers[] = {
      {"generator_vpp_mv", dac_vpp_->currentText()},
      {"generator_offset_mv", dac_offset_->currentText()},
      {"generator_frequency_hz", sqr_freq_->currentText()},
      {"generator_duty_percent", duty_->currentText()},
      {"dc_voltage_mv", dac_input_->text()},
      {"dc_current_ua", dac_curr_->text()},
  };
  for (const auto& [key, text] : numbers) {
    // toInt gives 0 for a text it cannot read, so `ok` decides: "12.5" leaves the key out instead
    // of storing 0. The range is not checked here; that happens when the value is sent.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok) setup.Set(key, value);
  }
}

// Nothing is applied here: the steps act when they are run, in the order pushed, so this module
// must outlive them. A key missing from the setup adds no step, and its control keeps what it
// shows.
std::vector<SetupStep> OutputsModule::SetupSteps(const SetupValues& setup) {
  std::vector<SetupStep> steps;
  if (const auto v = setup.Get("generator_wave_type")) {
    steps.push_back([box = wave_type_, v] { box->setCurrentIndex(*v); });
  }
  const std::pair<const char*, QComboBox*> numbers[] = {
      {"generator_vpp_mv", dac_vpp_},
      {"generator_offset_mv", dac_offset_},
      {"generator_frequency_hz", sqr_freq_},
      {"generator_duty_percent", duty_},
  };
  for (const auto& [key, box] : numbers) {
    if (const auto v = setup.Get(key)) {
      // These boxes are editable, so a number that is not among the items, such as 1234, is still
      // taken as text. `box = box` is needed because C++17 does not let a lambda capture a
      // structured binding directly.
      steps.push_back([box = box, v] { box->setCurrentText(QString::number(*v)); });
    }
  }
  if (const auto v = setup.Get("generator_count")) {
    steps.push_back([box = sqr_count_, v] { box->setCurrentIndex(*v); });
  }
  for (const auto& [key, edit] :
       {std::pair("dc_voltage_mv", dac_input_), std::pair("dc_current_ua", dac_curr_)}) {
    if (const auto v = setup.Get(key)) {
      steps.push_back([edit = edit, v] { edit->setText(QString::number(*v)); });
    }
  }
  if (const auto v = setup.Get("tvcc")) {
    // Selecting by code does not emit `activated`, hence the explicit call, made after the
    // selection because the slot reads the text. An index beyond the items leaves the box without
    // text, and nothing is written.
    steps.push_back([this, v] {
      tvcc_->setCurrentIndex(*v);
      ComboBoxTVCCSelect();
    });
  }
  return steps;
}

}  // namespace velmax
