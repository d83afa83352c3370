// SPDX-License-Identifier: GPL-3.0-or-later
// The "网络分析" tab as a user works it: the sweep's settings, "开始扫描" / "停止扫描", the
// progress and status lines, the readouts above the plot and the two exports. The one place
// that knows their object names; a spacing or a channel goes by the item's text.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include "support/controls.h"

namespace velmax::testing {

class AnalyzerDriver : public Driver {
 public:
  using Driver::Driver;

  QWidget* Page() const { return Get<QWidget>("TabSheetAnalyzer"); }
  QSpinBox* StartBox() const { return Get<QSpinBox>("SpinBodeStart"); }
  QSpinBox* StopBox() const { return Get<QSpinBox>("SpinBodeStop"); }
  QSpinBox* PointsBox() const { return Get<QSpinBox>("SpinBodePoints"); }
  QComboBox* SpacingBox() const { return Get<QComboBox>("ComboBodeSpacing"); }
  QSpinBox* VppBox() const { return Get<QSpinBox>("SpinBodeVpp"); }
  QSpinBox* OffsetBox() const { return Get<QSpinBox>("SpinBodeOffset"); }
  QComboBox* ReferenceBox() const { return Get<QComboBox>("ComboBodeReference"); }
  QSpinBox* SettleBox() const { return Get<QSpinBox>("SpinBodeSettle"); }
  QLabel* ResponseLabel() const { return Get<QLabel>("LabelBodeResponse"); }
  // A sweep from `start` to `stop` hertz of `points` points, "对数" or "线性".
  void SetSweep(int start, int stop, int points, const QString& spacing) const {
    StartBox()->setValue(start);
    StopBox()->setValue(stop);
    PointsBox()->setValue(points);
    Choose(SpacingBox(), spacing);
  }
  void SetVpp(int mv) const { VppBox()->setValue(mv); }
  void SetSettle(int ms) const { SettleBox()->setValue(ms); }
  void SetReference(const QString& channel) const { Choose(ReferenceBox(), channel); }

  QPushButton* StartButton() const { return Get<QPushButton>("ButtonBodeStart"); }
  QPushButton* StopButton() const { return Get<QPushButton>("ButtonBodeStop"); }
  void Start() const { StartButton()->click(); }
  void Stop() const { StopButton()->click(); }
  QProgressBar* ProgressBar() const { return Get<QProgressBar>("ProgressBode"); }
  QLabel* ProgressLabel() const { return Get<QLabel>("LabelBodeProgress"); }
  QLabel* StatusLine() const { return Get<QLabel>("LabelBodeLine"); }
  QLabel* CursorLabel() const { return Get<QLabel>("LabelBodeCursor"); }
  QLabel* CornerLabel() const { return Get<QLabel>("LabelBodeCorner"); }
  QWidget* Plot() const { return Get<QWidget>("ChartBode"); }

  void ExportCsv() const { Get<QPushButton>("ButtonBodeExportCsv")->click(); }
  void SaveImage() const { Get<QPushButton>("ButtonBodeSaveImage")->click(); }
};

inline AnalyzerDriver Analyzer(const QObject* root) { return AnalyzerDriver(root); }

}  // namespace velmax::testing
