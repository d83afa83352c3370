// SPDX-License-Identifier: GPL-3.0-or-later
// The maintenance tab as a user works it: the network search with the instrument's IP
// parameters, and the firmware upgrade, clock and reset. The one place that knows their
// object names.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "support/controls.h"

namespace velmax::testing {

class MaintenanceDriver : public Driver {
 public:
  using Driver::Driver;

  // The network search: "搜索设备", "清屏", "修改IP参数", the result and the found devices.
  QPushButton* SearchButton() const { return Get<QPushButton>("Button2"); }
  QPushButton* ClearButton() const { return Get<QPushButton>("Button3"); }
  QPushButton* WriteIpButton() const { return Get<QPushButton>("Button1"); }
  void Search() const { SearchButton()->click(); }
  void ClearSearch() const { ClearButton()->click(); }
  void WriteIp() const { WriteIpButton()->click(); }
  QLabel* ResultLabel() const { return Get<QLabel>("LabelResult"); }
  QListWidget* Found() const { return Get<QListWidget>("ListBox1"); }
  QComboBox* BroadcastBox() const { return Get<QComboBox>("ComboBoxBroadcastAddr"); }

  // The found instrument's parameters.
  QLineEdit* MacEdit() const { return Get<QLineEdit>("EditMac"); }
  QLineEdit* CpuIdEdit() const { return Get<QLineEdit>("EditCpuID"); }
  QLineEdit* LocalIpEdit() const { return Get<QLineEdit>("EditLocalIP"); }
  QLineEdit* NetMaskEdit() const { return Get<QLineEdit>("EditNetMask"); }
  QLineEdit* GatewayEdit() const { return Get<QLineEdit>("EditGateWay"); }
  QLineEdit* PortEdit() const { return Get<QLineEdit>("EditJkxPort"); }
  QLineEdit* SysIpEdit() const { return Get<QLineEdit>("EditSysIP"); }
  QLineEdit* SysPortEdit() const { return Get<QLineEdit>("EditSysPort"); }

  // The firmware upgrade: "1.打开文件", "2.进入Boot", "3.开始下载", "终止升级".
  QPushButton* OpenImageButton() const { return Get<QPushButton>("Button105"); }
  QPushButton* BootButton() const { return Get<QPushButton>("Button104"); }
  QPushButton* DownloadButton() const { return Get<QPushButton>("Button103"); }
  QPushButton* StopUpgradeButton() const { return Get<QPushButton>("ButtonStopUpgrade"); }
  void OpenImage() const { OpenImageButton()->click(); }
  void EnterBoot() const { BootButton()->click(); }
  void Download() const { DownloadButton()->click(); }
  void StopUpgrade() const { StopUpgradeButton()->click(); }
  QCheckBox* AutoUpgradeBox() const { return Get<QCheckBox>("CheckBoxAutoUpgrade"); }
  QLabel* UpgradeLabel() const { return Get<QLabel>("LabelUpgrade"); }
  QLabel* UpgradeTimeLabel() const { return Get<QLabel>("LabelUPDTime"); }
  QProgressBar* Progress() const { return Get<QProgressBar>("ProgressBarUpgrade"); }

  // "同步时钟" and "复位CPU".
  QPushButton* ClockButton() const { return Get<QPushButton>("ButtonSetClock"); }
  QLabel* ClockResultLabel() const { return Get<QLabel>("LabelClockResult"); }
  QPushButton* ResetButton() const { return Get<QPushButton>("Button106"); }
  void SetClock() const { ClockButton()->click(); }
  void ResetCpu() const { ResetButton()->click(); }
};

inline MaintenanceDriver Maintenance(const QObject* root) { return MaintenanceDriver(root); }

}  // namespace velmax::testing
