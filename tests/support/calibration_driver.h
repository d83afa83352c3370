// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration window as a user works it: the reference box and the button of each input
// point, the setting and measured boxes of the outputs with their buttons, and the window's
// own buttons. The one place that knows their object names.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <string>

#include "support/controls.h"

namespace velmax::testing {

// The quantities of the "输入模拟量" tab, each with its points numbered from 1.
enum class CalibInput {
  kCh1Volt,
  kCh2Volt,
  kLoadVolt,
  kLoadCurr1,
  kLoadCurr2,
  kTvccVolt,
  kTvccCurr,
  kNtcRes
};
// The blocks of the "输出模拟量" tab.
enum class CalibOutput { kTvcc, kDacVolt, kDacCurr };

class CalibrationDriver : public Driver {
 public:
  using Driver::Driver;

  // An input point's reference box and the button that writes it.
  QLineEdit* ReferenceBox(CalibInput input, int point) const {
    static const char* const kFormats[] = {
        "EditCH1Volt_X%1",   "EditCH2Volt_X%1", "EditLoadVolt%1",   "EditLoadCurr1_X%1",
        "EditLoadCurr2_X%1", "EditTVCCVolt%1",  "EditTVCCCurr_X%1", "EditNTCRes%1"};
    return Get<QLineEdit>(qPrintable(QString(kFormats[static_cast<int>(input)]).arg(point)));
  }
  QPushButton* WritePointButton(CalibInput input, int point) const {
    static const char* const kButtons[][4] = {{"ButtonWriteCH1", "Button1"},
                                              {"Button2", "Button3"},
                                              {"Button4", "Button5"},
                                              {"Button6", "Button7", "Button30", "Button31"},
                                              {"Button32", "Button33", "Button34", "Button35"},
                                              {"Button8", "Button9"},
                                              {"Button28", "Button29", "Button36", "Button37"},
                                              {"Button16", "Button11", "Button39", "Button40"}};
    const char* name =
        point >= 1 && point <= 4 ? kButtons[static_cast<int>(input)][point - 1] : nullptr;
    if (name == nullptr) FailMissing("no input point " + std::to_string(point));
    return Get<QPushButton>(name);
  }
  void WritePoint(CalibInput input, int point) const { WritePointButton(input, point)->click(); }

  // An output block's setting (x) and measured (y) boxes, the button that sets a point's code
  // and the block's "写入".
  QLineEdit* SettingBox(CalibOutput output, int point) const {
    return Get<QLineEdit>(qPrintable(QString("Edit%1_X%2").arg(Block(output)).arg(point)));
  }
  QLineEdit* MeasuredBox(CalibOutput output, int point) const {
    return Get<QLineEdit>(qPrintable(QString("Edit%1_Y%2").arg(Block(output)).arg(point)));
  }
  QPushButton* SetCodeButton(CalibOutput output, int point) const {
    static const char* const kButtons[][4] = {{"Button15", "Button18"},
                                              {"Button19", "Button21", "Button23", "Button25"},
                                              {"Button22", "Button24", "Button26", "Button27"}};
    const char* name =
        point >= 1 && point <= 4 ? kButtons[static_cast<int>(output)][point - 1] : nullptr;
    if (name == nullptr) FailMissing("no output point " + std::to_string(point));
    return Get<QPushButton>(name);
  }
  QPushButton* WriteBlockButton(CalibOutput output) const {
    static const char* const kButtons[] = {"ButtonWriteCalibTVCC", "ButtonDACVolt",
                                           "ButtonDACCurr"};
    return Get<QPushButton>(kButtons[static_cast<int>(output)]);
  }
  void SetCode(CalibOutput output, int point) const { SetCodeButton(output, point)->click(); }
  void WriteBlock(CalibOutput output) const { WriteBlockButton(output)->click(); }

  // The window's own buttons: "读校准参数", "填充到编辑框", "打开校准", "关闭校准", "清屏",
  // "初始化校准参数", "复制到其他量程".
  QPushButton* ReadButton() const { return Get<QPushButton>("Button12"); }
  QPushButton* FillButton() const { return Get<QPushButton>("Button38"); }
  QPushButton* OpenButton() const { return Get<QPushButton>("Button17"); }
  QPushButton* CloseButton() const { return Get<QPushButton>("Button20"); }
  QPushButton* ClearLogButton() const { return Get<QPushButton>("ButtonClear"); }
  QPushButton* InitialiseButton() const { return Get<QPushButton>("Button13"); }
  QPushButton* CopyToRangesButton() const { return Get<QPushButton>("Button10"); }
  void Read() const { ReadButton()->click(); }
  void Fill() const { FillButton()->click(); }
  void Open() const { OpenButton()->click(); }
  void Close() const { CloseButton()->click(); }
  void ClearLog() const { ClearLogButton()->click(); }
  void Initialise() const { InitialiseButton()->click(); }
  void CopyToRanges() const { CopyToRangesButton()->click(); }
  QTabWidget* Tabs() const { return Get<QTabWidget>("PageControl1"); }
  QLabel* InitWarning() const { return Get<QLabel>("LabelInitWarning"); }

 private:
  // The name of `point` (from 1) in a row of a table; a point the row lacks fails the test.
  static const char* PointName(const char* const (&row)[4], int point) {
    const char* name = point >= 1 && point <= 4 ? row[point - 1] : nullptr;
    if (name == nullptr) FailMissing("no point " + std::to_string(point));
    return name;
  }
  static const char* Block(CalibOutput output) {
    static const char* const kBlocks[] = {"TVCC", "DACVolt", "DACCurr"};
    return kBlocks[static_cast<int>(output)];
  }
};

inline CalibrationDriver Calibration(const QObject* root) { return CalibrationDriver(root); }

}  // namespace velmax::testing
