// SPDX-License-Identifier: GPL-3.0-or-later
// The scope's controls as a user works them: the acquisition panel, the display's buttons and
// bars, the views, the capture tools and the reference traces. The one place that knows their
// object names; every choice goes by the item's text.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>

#include "support/controls.h"
#include "widgets/radio_group.h"

namespace velmax::testing {

class ScopeDriver : public Driver {
 public:
  using Driver::Driver;

  // Acquisition: rate, depth, trigger, measuring mode and current range.
  QComboBox* RateBox() const { return Get<QComboBox>("ComboBoxFreq"); }
  QComboBox* DepthBox() const { return Get<QComboBox>("ComboBoxSampleSize"); }
  QComboBox* TriggerChannelBox() const { return Get<QComboBox>("ComboBoxTrigChan"); }
  QComboBox* TriggerModeBox() const { return Get<QComboBox>("ComboBoxTrigMode"); }
  QComboBox* TriggerEdgeBox() const { return Get<QComboBox>("ComboBoxTrigEdge"); }
  QComboBox* ModeBox() const { return Get<QComboBox>("ComboBoxDSO_Mode"); }
  QComboBox* CurrentRangeBox() const { return Get<QComboBox>("ComboBoxCurrGain"); }
  void SetRate(const QString& item) const { Choose(RateBox(), item); }
  void SetDepth(const QString& item) const { Choose(DepthBox(), item); }
  void SetTriggerChannel(const QString& item) const { Choose(TriggerChannelBox(), item); }
  void SetTriggerMode(const QString& item) const { Choose(TriggerModeBox(), item); }
  void SetTriggerEdge(const QString& item) const { Choose(TriggerEdgeBox(), item); }
  void SetMode(const QString& item) const { Choose(ModeBox(), item); }
  void SetCurrentRange(const QString& item) const { Choose(CurrentRangeBox(), item); }

  QScrollBar* TriggerLevelBar() const { return Get<QScrollBar>("ScrollBarTrigLevel"); }
  QScrollBar* TriggerPositionBar() const { return Get<QScrollBar>("ScrollBarTrigPos"); }
  QLabel* TriggerLevelLabel() const { return Get<QLabel>("LabelTrigLevel"); }
  QLabel* TriggerPositionLabel() const { return Get<QLabel>("LabelTrigPos"); }
  QLabel* TriggerVoltsLabel() const { return Get<QLabel>("LabelTrigVolt"); }
  QDoubleSpinBox* TriggerVoltsBox() const { return Get<QDoubleSpinBox>("SpinTrigVolts"); }

  QPushButton* StartButton() const { return Get<QPushButton>("ButtonStartDSO"); }
  QPushButton* StopButton() const { return Get<QPushButton>("ButtonStopDSO"); }
  QCheckBox* AutoReadBox() const { return Get<QCheckBox>("CheckBoxAutoReadWave"); }
  QLabel* StateLabel() const { return Get<QLabel>("LabelAcqState"); }  // beside the buttons
  void StartAcquisition() const { StartButton()->click(); }
  void Stop() const { StopButton()->click(); }

  // A channel (1 or 2): enabled, its range, its coupling and its offset bar.
  QCheckBox* ChannelBox(int channel) const {
    return Get<QCheckBox>(channel == 1 ? "CheckBoxEnCH1" : "CheckBoxEnCH2");
  }
  RadioGroup* RangeGroup(int channel) const {
    return Get<RadioGroup>(channel == 1 ? "Radio_CH1Gain" : "Radio_CH2Gain");
  }
  QPushButton* AcButton(int channel) const {
    return Get<QPushButton>(channel == 1 ? "Button22" : "Button29");
  }
  QPushButton* DcButton(int channel) const {
    return Get<QPushButton>(channel == 1 ? "Button23" : "Button24");
  }
  QScrollBar* OffsetBar(int channel) const {
    return Get<QScrollBar>(channel == 1 ? "CH1_Offset" : "CH2_Offset");
  }
  // The channel's probe: "x1", "x10", "x100" chosen, or a factor typed and Enter pressed.
  QComboBox* ProbeBox(int channel) const {
    return Get<QComboBox>(channel == 1 ? "ComboBoxCH1Probe" : "ComboBoxCH2Probe");
  }
  void SetProbe(int channel, const QString& item) const { Choose(ProbeBox(channel), item); }
  void TypeProbe(int channel, const QString& text) const {
    QLineEdit* edit = ProbeBox(channel)->lineEdit();
    edit->setText(text);
    emit edit->returnPressed();
    emit edit->editingFinished();
  }

  // Chart1, and the level under the mouse pointer on each channel's axis ("CH1" "7.000").
  QWidget* Chart() const { return Get<QWidget>("Chart1"); }
  QLabel* PointerLevelLabel(int channel) const {
    return Get<QLabel>(channel == 1 ? "LabelNow1" : "LabelNow2");
  }
  void MovePointer(const QPoint& at) const {
    QWidget* chart = Chart();
    QMouseEvent event(QEvent::MouseMove, QPointF(at), chart->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &event);
  }

  // The display's buttons beside Chart1.
  QPushButton* HeightUpButton() const { return Get<QPushButton>("Button30"); }
  QPushButton* HeightDownButton() const { return Get<QPushButton>("Button31"); }
  QPushButton* FitHeightButton() const { return Get<QPushButton>("Button5"); }
  QPushButton* OriginalSizeButton() const { return Get<QPushButton>("Button6"); }
  QPushButton* ClearButton() const { return Get<QPushButton>("Button7"); }
  QPushButton* FitTimeButton() const { return Get<QPushButton>("ButtonFitTime"); }

  // The views: time, spectrum, XY and the math trace.
  QComboBox* ViewBox() const { return Get<QComboBox>("ComboBoxScopeView"); }
  QComboBox* MathBox() const { return Get<QComboBox>("ComboBoxMath"); }
  QComboBox* MathScaleBox() const { return Get<QComboBox>("ComboBoxMathScale"); }
  QComboBox* SpectrumWindowBox() const { return Get<QComboBox>("ComboBoxSpectrumWindow"); }
  QComboBox* SpectrumUnitBox() const { return Get<QComboBox>("ComboBoxSpectrumUnit"); }
  QComboBox* SpectrumAverageBox() const { return Get<QComboBox>("ComboBoxSpectrumAverage"); }
  QCheckBox* XyEqualScaleBox() const { return Get<QCheckBox>("CheckBoxXYEqualScale"); }
  void SetView(const QString& item) const { Choose(ViewBox(), item); }
  void SetMath(const QString& item) const { Choose(MathBox(), item); }
  void SetMathScale(const QString& item) const { Choose(MathScaleBox(), item); }
  void SetSpectrumUnit(const QString& item) const { Choose(SpectrumUnitBox(), item); }
  void SetSpectrumAverage(const QString& item) const { Choose(SpectrumAverageBox(), item); }

  // The capture tools: export, image, measurements.
  QPushButton* ExportDataButton() const { return Get<QPushButton>("ButtonExportData"); }
  QPushButton* SaveImageButton() const { return Get<QPushButton>("ButtonSaveImage"); }
  QTableWidget* MeasurementTable() const { return Get<QTableWidget>("TableMeasurements"); }
  QLabel* MeasureRangeLabel() const { return Get<QLabel>("LabelMeasureRange"); }
  void ExportData() const { ExportDataButton()->click(); }
  void SaveImage() const { SaveImageButton()->click(); }
  // "开始录制" / "停止录制": one button whose caption says which it does next, and the
  // recording's progress line. The file is the one the Dialogs recorder answers.
  QPushButton* RecordButton() const { return Get<QPushButton>("ButtonRecord"); }
  QLabel* RecordProgressLabel() const { return Get<QLabel>("LabelRecordProgress"); }
  bool Recording() const { return RecordButton()->text() == QStringLiteral("停止录制"); }
  void StartRecording() const {
    if (!Recording()) RecordButton()->click();
  }
  void StopRecording() const {
    if (Recording()) RecordButton()->click();
  }
  // The next recording's limits in the window "…" ("录制限制") beside "开始录制" opens: duration
  // (s), captures, size (MB); 0 is "不限".
  QPushButton* RecordLimitsButton() const { return Get<QPushButton>("ButtonRecordLimits"); }
  QWidget* RecordLimitsWindow() const { return Get<QWidget>("FormRecordLimits"); }
  QSpinBox* RecordSecondsBox() const { return Get<QSpinBox>("SpinRecordSeconds"); }
  QSpinBox* RecordCapturesBox() const { return Get<QSpinBox>("SpinRecordCaptures"); }
  QSpinBox* RecordSizeBox() const { return Get<QSpinBox>("SpinRecordSizeMB"); }
  void SetRecordLimits(int seconds, int captures, int megabytes) const {
    RecordLimitsButton()->click();
    RecordSecondsBox()->setValue(seconds);
    RecordCapturesBox()->setValue(captures);
    RecordSizeBox()->setValue(megabytes);
    Get<QPushButton>("ButtonCloseRecordLimits")->click();
  }
  // A recording opened with "打开波形": the box that walks its captures (from 1).
  QSpinBox* RecordedCaptureBox() const { return Get<QSpinBox>("SpinRecordingCapture"); }
  void ShowRecordedCapture(int number) const { RecordedCaptureBox()->setValue(number); }
  // "统计" and its window.
  QPushButton* StatisticsButton() const { return Get<QPushButton>("ButtonStatistics"); }
  QTableWidget* StatisticsTable() const { return Get<QTableWidget>("TableStatistics"); }
  QPushButton* ResetStatisticsButton() const { return Get<QPushButton>("ButtonResetStatistics"); }
  QLabel* StatisticsCountLabel() const { return Get<QLabel>("LabelStatisticsCount"); }
  void OpenStatistics() const { StatisticsButton()->click(); }
  void ResetStatistics() const { ResetStatisticsButton()->click(); }

  // The reference traces.
  QComboBox* ReferenceSlotBox() const { return Get<QComboBox>("ComboBoxReferenceSlot"); }
  QLabel* ReferenceLabel(int slot) const {
    return Get<QLabel>(slot == 1 ? "LabelReference1" : "LabelReference2");
  }
  void SetReferenceSlot(const QString& item) const { Choose(ReferenceSlotBox(), item); }
  void SaveReference() const { Get<QPushButton>("ButtonSaveReference")->click(); }
  void LoadReference() const { Get<QPushButton>("ButtonLoadReference")->click(); }
  void ClearReference() const { Get<QPushButton>("ButtonClearReference")->click(); }
};

// The scope's controls below `root` (the main window, or the tab a module was built on).
inline ScopeDriver Scope(const QObject* root) { return ScopeDriver(root); }

}  // namespace velmax::testing
