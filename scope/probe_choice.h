// SPDX-License-Identifier: GPL-3.0-or-later
// The probe of each channel in the acquisition panel: "x1", "x10", "x100" or a factor typed
// ("2.5", "x2.5"). The factor holds from the moment the text reads as one; once the editing
// ends the box shows the factor that holds, so a text that is none goes back to it. Nothing
// here reaches the instrument: the panel scales what it shows with the factors.
#pragma once

#include <QObject>

#include "core/probes.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace velmax {

class ProbeChoice : public QObject {
  Q_OBJECT

 public:
  // Builds both boxes under `parent`, each after its label "探头：" in a row of its own
  // (Row(channel)), which the panel places under the channel's range.
  explicit ProbeChoice(QWidget* parent);

  QHBoxLayout* Row(int channel) const { return rows_[channel == 2 ? 1 : 0]; }
  QComboBox* Box(int channel) const { return boxes_[channel == 2 ? 1 : 0]; }
  ProbeFactors Factors() const { return factors_; }
  // A factor as a setup keeps it: whole thousandths, and back.
  static int Thousandths(double factor);
  static double FromThousandths(int thousandths) { return thousandths / 1000.0; }
  // Sets the channel's factor through its box, as a choice of the user's would.
  void SetFactor(int channel, double factor);

 signals:
  void Changed(int channel);

 private:
  void Typed(int channel);
  void Finished(int channel);
  void Take(int channel, double factor);

  QHBoxLayout* rows_[2] = {};
  QComboBox* boxes_[2] = {};
  ProbeFactors factors_;
};

}  // namespace velmax
