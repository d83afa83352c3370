// SPDX-License-Identifier: GPL-3.0-or-later
// The group "以太网和WiFi搜索": the search broadcast and the list of instruments that answered,
// the details of the selected one (which becomes the network link's target), and the form that
// writes new network settings into it by a broadcast carrying its MAC.
#pragma once

#include <QObject>
#include <QString>
#include <QTime>
#include <array>
#include <functional>
#include <vector>

#include "link/device_state.h"
#include "widgets/value_label.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace velmax {

class Dialogs;
class EngineCommands;
class EngineInputs;

class NetworkSearch : public QObject {
  Q_OBJECT
 public:
  // `forget_devices` has the reply decoder forget the instruments found (DeviceCount 0) before
  // it stores the next search reply; `inputs` is the engine's view of the link selection and
  // the auto-refresh tick.
  NetworkSearch(EngineCommands& engine, Dialogs& dialogs, const EngineInputs& inputs,
                std::function<void()> forget_devices, QWidget* parent);

  QGroupBox* Group() const { return group_; }
  QListWidget* List() const { return list_; }             // ListBox1
  QComboBox* BroadcastBox() const { return broadcast_; }  // ComboBoxBroadcastAddr
  QLineEdit* Edit(const char* object_name) const;         // one of the ten edits

  void Button2Click();   // "搜索设备"
  void Button3Click();   // "清屏"
  void ListBox1Click();  // the selected instrument
  void Button1Click();   // "修改IP参数"
  // A search reply was stored as record devices.DeviceCount - 1.
  void ShowSearchReply(const DeviceStatus& devices);

  // The broadcast address of the search and the settings write ([Main] BroadcastAddr).
  void SetBroadcastAddress(const QString& address);
  QString BroadcastAddress() const;

  // The local time of day that stamps each list line; tests give a fixed one.
  void SetTimeSource(std::function<QTime()> now) { now_ = std::move(now); }

 signals:
  void SystemLine(const QString& line);                  // a line for Memo1
  void Notice(const QString& text);                      // the same for the status bar
  void InstrumentAddressChosen(const QString& address);  // into EditQzIPAddr
  void BroadcastAddressChanged(const QString& address);  // the link's broadcast address

 private:
  void Refuse(const QString& why);
  void ClearDetails();
  // Hands a valid box text to the link; shows "广播地址格式错误" otherwise.
  bool TakeBroadcastAddress();

  EngineCommands& engine_;
  Dialogs& dialogs_;
  const EngineInputs& inputs_;
  std::function<void()> forget_devices_;
  std::function<QTime()> now_;
  // Record i of the table as it was shown in line i of ListBox1.
  std::vector<DeviceRecord> records_;

  QGroupBox* group_ = nullptr;
  QListWidget* list_ = nullptr;
  ValueLabel* result_ = nullptr;
  QComboBox* broadcast_ = nullptr;
  QPushButton* search_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* write_ = nullptr;
  std::array<QLineEdit*, 10> edits_{};
  QWidget* form_ = nullptr;
};

}  // namespace velmax
