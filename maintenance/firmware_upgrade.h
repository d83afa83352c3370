// SPDX-License-Identifier: GPL-3.0-or-later
// The group "固件升级": loading the image file, the boot-loader command, the start and the stop
// of the engine's upgrade steps, the batch-mode tick, the stage and time labels with a progress
// bar that follows the stage's percentage, and the reset and clock buttons placed in it.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/upgrade_texts.h"
#include "widgets/value_label.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace velmax {

class Dialogs;
class EngineCommands;
class EngineInputs;
class SerialDevice;

class FirmwareUpgrade : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxImageBytes = velmax::kMaxImageBytes;

  FirmwareUpgrade(EngineCommands& engine, Dialogs& dialogs, const EngineInputs& inputs,
                  SerialDevice& serial, QWidget* parent);

  QGroupBox* Group() const { return group_; }
  QCheckBox* AutoUpgradeBox() const { return auto_upgrade_; }
  ValueLabel* UpgradeLabel() const { return label_upgrade_; }
  ValueLabel* UpgradeTimeLabel() const { return label_upd_time_; }
  QProgressBar* Progress() const { return progress_; }
  QPushButton* ResetButton() const { return reset_; }  // Button106, handled by the module
  QPushButton* ClockButton() const { return clock_; }  // ButtonSetClock, the same
  ValueLabel* ClockResultLabel() const { return clock_result_; }  // LabelClockResult, below it
  qint64 LoadedSize() const { return static_cast<qint64>(loaded_.size()); }

  void Button105Click();          // "1.打开文件"
  void Button104Click();          // "2.进入Boot"
  void Button103Click();          // "3.开始下载"
  void ButtonStopUpgradeClick();  // "终止升级"
  // LabelUpgrade as the engine sets it; the bar follows "进度：N%".
  void ShowUpgradeStage(const QString& text);

 signals:
  void SystemLine(const QString& line);
  // The file whose copy the engine sends, for its "程序文件名:" line.
  void UpgradeFileChosen(const QString& path);

 private:
  EngineCommands& engine_;
  Dialogs& dialogs_;
  const EngineInputs& inputs_;
  SerialDevice& serial_;
  std::vector<std::uint8_t> loaded_;
  QString loaded_path_;

  QGroupBox* group_ = nullptr;
  QCheckBox* auto_upgrade_ = nullptr;
  ValueLabel* label_upgrade_ = nullptr;
  ValueLabel* label_upd_time_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* clock_ = nullptr;
  ValueLabel* clock_result_ = nullptr;
};

}  // namespace velmax
