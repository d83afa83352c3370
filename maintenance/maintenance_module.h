// SPDX-License-Identifier: GPL-3.0-or-later
// The maintenance groups of the "系统设置" tab: firmware upgrade, and later the network search
// and settings, the clock, the reset and the help pages. It sends through EngineCommands (the
// upgrade's posts and the CommStep writes); the engine reads the batch-mode tick and the file
// name through the main window, and shows the upgrade's stage and time in the two labels.
#pragma once

#include <QObject>

class QCheckBox;
class QLabel;
class QWidget;

namespace velmax {

class Dialogs;
class EngineCommands;

class MaintenanceModule : public QObject {
  Q_OBJECT
 public:
  // Builds the controls under `parent` (the system-settings tab).
  MaintenanceModule(EngineCommands& engine, Dialogs& dialogs, QWidget* parent);

  QWidget* UpgradeGroup() const { return upgrade_group_; }      // "固件升级"
  QCheckBox* AutoUpgradeBox() const { return auto_upgrade_; }   // CheckBoxAutoUpgrade
  QLabel* UpgradeLabel() const { return label_upgrade_; }       // LabelUpgrade
  QLabel* UpgradeTimeLabel() const { return label_upd_time_; }  // LabelUPDTime

 signals:
  // The chosen firmware file (OpenDialog1), for the engine's "程序文件名:" line.
  void UpgradeFileChosen(const QString& path);

 private:
  EngineCommands& engine_;
  Dialogs& dialogs_;
  QWidget* upgrade_group_;
  QCheckBox* auto_upgrade_;
  QLabel* label_upgrade_;
  QLabel* label_upd_time_;
};

}  // namespace velmax
