// SPDX-License-Identifier: GPL-3.0-or-later
#include "scope/probe_choice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "core/capture_csv.h"
#include "platform/translation.h"
#include "widgets/combo_index.h"
#include "widgets/named.h"

namespace velmax {

ProbeChoice::ProbeChoice(QWidget* parent) : QObject(parent) {
  const char* names[2] = {"ComboBoxCH1Probe", "ComboBoxCH2Probe"};
  // The row sits under its channel's range: its label needs no channel, its name does.
  const QString accessible[2] = {T("CH1探头"), T("CH2探头")};
  for (int k = 0; k < 2; ++k) {
    auto* box = Named(new QComboBox(parent), names[k], accessible[k]);
    box->addItems({QStringLiteral("x1"), QStringLiteral("x10"), QStringLiteral("x100")});
    MakeEditableChoice(box);
    // No completion: "x" would become "x1" under the user's hands.
    box->setCompleter(nullptr);
    box->setToolTip(T("探头倍率（可输入，如 2.5）：显示和导出的数值为探头端电压，发给仪器的不变"));
    auto* label = new QLabel(T("探头："), parent);
    label->setBuddy(box);
    rows_[k] = new QHBoxLayout;
    rows_[k]->setSpacing(2);
    rows_[k]->addWidget(label);
    rows_[k]->addWidget(box, 1);
    boxes_[k] = box;
    const int channel = k + 1;
    connect(box, &QComboBox::currentTextChanged, this, [this, channel] { Typed(channel); });
    connect(box->lineEdit(), &QLineEdit::editingFinished, this,
            [this, channel] { Finished(channel); });
  }
}

int ProbeChoice::Thousandths(double factor) { return static_cast<int>(std::lround(factor * 1000)); }

void ProbeChoice::SetFactor(int channel, double factor) {
  Box(channel)->setCurrentText(QString::fromStdString(ProbeText(factor)));
  Finished(channel);
}

void ProbeChoice::Typed(int channel) {
  const std::optional<double> factor =
      ParseProbeFactor(Box(channel)->currentText().trimmed().toStdString());
  // A setup keeps thousandths: the factor that holds is the one it can bring back.
  if (factor) Take(channel, FromThousandths(std::max(1, Thousandths(*factor))));
}

void ProbeChoice::Finished(int channel) {
  QComboBox* box = Box(channel);
  const QString shown = QString::fromStdString(ProbeText(factors_.Of(channel)));
  // The item of the factor where there is one, so that choosing another item is a change.
  const QSignalBlocker quiet(box);
  const int item = box->findText(shown);
  box->setCurrentIndex(item);
  if (item < 0) box->setEditText(shown);
}

void ProbeChoice::Take(int channel, double factor) {
  double& held = channel == 2 ? factors_.ch2 : factors_.ch1;
  if (held == factor) return;
  held = factor;
  emit Changed(channel);
}

}  // namespace velmax
