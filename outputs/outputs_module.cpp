// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/outputs_module.h"

#include <QComboBox>
#include <QFormLayout>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include "link/engine_commands.h"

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

QStringList Steps(int first, int last, int step) {
  QStringList items;
  for (int v = first; v <= last; v += step) items << QString::number(v);
  return items;
}

// 0 to 900 by 100, 1000 to 9000 by 1000, 10000 to 100000 by 10000.
QStringList FrequencyItems() {
  QStringList items;
  int f = 0;
  for (;;) {
    items << QString::number(f);
    if (f < 1000) {
      f += 100;
    } else if (f < 10000) {
      f += 1000;
    } else if (f < 100000) {
      f += 10000;
    } else {
      break;
    }
  }
  return items;
}

QStringList CountItems() {
  QStringList items{QStringLiteral("无限（循环输出）")};
  items << Steps(1, 10, 1) << Steps(20, 90, 10);
  return items;
}

void Fill(QComboBox* box, const QStringList& items, const QString& chosen) {
  box->clear();
  box->addItems(items);
  box->setCurrentIndex(box->findText(chosen));
}

}  // namespace

OutputsModule::OutputsModule(EngineCommands& engine, QWidget* parent)
    : QObject(parent), engine_(engine) {
  panel_ = new QTabWidget(parent);
  panel_->setObjectName(QStringLiteral("OutputsPanel"));
  BuildGeneratorTab();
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

  auto* form = new QFormLayout(tab);
  form->addRow(QStringLiteral("波形类型："), wave_type_);
  form->addRow(QStringLiteral("幅度Vpp(mV)："), dac_vpp_);
  form->addRow(QStringLiteral("直流偏移(mV)："), dac_offset_);
  form->addRow(QStringLiteral("频率(Hz)："), sqr_freq_);
  form->addRow(QStringLiteral("占空比："), duty_);
  form->addRow(QStringLiteral("波形个数："), sqr_count_);
  panel_->addTab(tab, QStringLiteral("方波/正弦/三角"));
}

void OutputsModule::SetUpGeneratorForVoltage() {
  Fill(wave_type_,
       {QStringLiteral("0-无波形"), QStringLiteral("1-正弦波"), QStringLiteral("2-方波"),
        QStringLiteral("3-三角波")},
       QStringLiteral("1-正弦波"));
  Fill(dac_vpp_, Steps(0, 20000, 100), QStringLiteral("10000"));
  Fill(dac_offset_, Steps(-10000, 10000, 100), QStringLiteral("0"));
  Fill(sqr_freq_, FrequencyItems(), QStringLiteral("1000"));
  Fill(duty_, Steps(0, 100, 1), QStringLiteral("50"));
  Fill(sqr_count_, CountItems(), QStringLiteral("无限（循环输出）"));
}

}  // namespace velmax
