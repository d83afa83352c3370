// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/firmware_upgrade.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>

#include "core/file_check.h"
#include "core/lua_texts.h"
#include "core/register_map.h"
#include "core/upgrade_texts.h"
#include "link/engine_commands.h"
#include "link/engine_io.h"
#include "link/serial_device.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "widgets/named.h"

namespace velmax {
namespace {

constexpr int kUsbIndex = 2;
constexpr int kUpgradeStart = 2000;

}  // namespace

FirmwareUpgrade::FirmwareUpgrade(EngineCommands& engine, Dialogs& dialogs,
                                 const EngineInputs& inputs, SerialDevice& serial, QWidget* parent)
    : QObject(parent), engine_(engine), dialogs_(dialogs), inputs_(inputs), serial_(serial) {
  group_ = Named(new QGroupBox(T("固件升级"), parent), "GroupBoxUpgrade");

  QPushButton* open = Named(new QPushButton(T("1.打开文件"), group_), "Button105");
  QPushButton* boot = Named(new QPushButton(T("2.进入Boot"), group_), "Button104");
  QPushButton* start = Named(new QPushButton(T("3.开始下载"), group_), "Button103");
  QPushButton* stop = Named(new QPushButton(T("终止升级"), group_), "ButtonStopUpgrade");
  reset_ = Named(new QPushButton(T("复位CPU"), group_), "Button106");
  clock_ = Named(new QPushButton(T("同步时钟"), group_), "ButtonSetClock");
  // The clock's result where its button is, not only on the Lua tab.
  clock_result_ = Named(new ValueLabel(T("同步时钟结果"), QString(), group_), "LabelClockResult");
  connect(open, &QPushButton::clicked, this, &FirmwareUpgrade::Button105Click);
  connect(boot, &QPushButton::clicked, this, &FirmwareUpgrade::Button104Click);
  connect(start, &QPushButton::clicked, this, &FirmwareUpgrade::Button103Click);
  connect(stop, &QPushButton::clicked, this, &FirmwareUpgrade::ButtonStopUpgradeClick);

  auto_upgrade_ = Named(new QCheckBox(T("批量自动升级"), group_), "CheckBoxAutoUpgrade");
  label_upgrade_ =
      Named(new ValueLabel(T("升级状态"), "------------------------------------", group_),
            "LabelUpgrade");
  label_upd_time_ = Named(new ValueLabel(T("升级耗时"), "-------", group_), "LabelUPDTime");
  // The dashes of the start say nothing by themselves: what comes in their place does.
  label_upgrade_->setToolTip(T("升级开始后，这里显示每一步和进度"));
  label_upd_time_->setToolTip(T("升级开始后，这里显示传送的耗时"));
  for (QLabel* label :
       {static_cast<QLabel*>(label_upgrade_), static_cast<QLabel*>(label_upd_time_)})
    label->setAccessibleDescription(label->toolTip());
  progress_ = Named(new QProgressBar(group_), "ProgressBarUpgrade", T("升级进度"));
  progress_->setRange(0, 100);
  progress_->setValue(0);

  auto* grid = new QGridLayout(group_);
  grid->addWidget(open, 0, 0);
  grid->addWidget(boot, 0, 1);
  grid->addWidget(start, 0, 2);
  grid->addWidget(stop, 1, 0);
  grid->addWidget(reset_, 1, 1);
  grid->addWidget(clock_, 1, 2);
  grid->addWidget(auto_upgrade_, 2, 0, 1, 2);
  grid->addWidget(clock_result_, 2, 2);
  grid->addWidget(label_upgrade_, 3, 0, 1, 2);
  grid->addWidget(progress_, 3, 2);
  grid->addWidget(label_upd_time_, 4, 0, 1, 3);
  for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
}

void FirmwareUpgrade::Button105Click() {
  const QString path = dialogs_.OpenFileName(group_->window(), QString());
  if (path.isEmpty()) return;
  if (const std::string reason = UnreadableFileReason(path.toStdString()); !reason.empty()) {
    dialogs_.ShowWarning(group_->window(), QString::fromUtf8(kLuaFileOpenFailed) + T("：") + path +
                                               T("：") + QString::fromStdString(reason));
    return;  // the file loaded before stays
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  if (file.size() > kMaxImageBytes) {
    dialogs_.ShowMessage(group_->window(), kImageTooLarge);
    return;  // the file loaded before stays
  }
  const QByteArray bytes = file.read(kMaxImageBytes + 1);
  if (bytes.size() > kMaxImageBytes) {  // grew while being read
    dialogs_.ShowMessage(group_->window(), kImageTooLarge);
    return;
  }
  loaded_.assign(bytes.begin(), bytes.end());
  loaded_path_ = path;
}

void FirmwareUpgrade::Button104Click() {
  if (inputs_.CommPortIndex() == kUsbIndex) {
    engine_.PostWrite06H(reg::kReset, reg::kEnterBootLoader);
  } else {
    emit SystemLine(kUpgradeNeedsUsb);
  }
}

void FirmwareUpgrade::Button103Click() {
  if (inputs_.CommPortIndex() != kUsbIndex) {
    emit SystemLine(kUpgradeNeedsUsb);
    return;
  }
  if (!serial_.Active()) {
    label_upgrade_->SetValue(T("请打开串口"));
    return;
  }
  // The engine sends this copy: opening another file meanwhile changes nothing, and its
  // "程序文件名:" line names the file the copy came from.
  emit UpgradeFileChosen(loaded_path_);
  if (!loaded_.empty()) {
    emit SystemLine(QString::fromStdString(ImageSummaryText(loaded_.data(), loaded_.size())));
  }
  progress_->setValue(0);
  engine_.SetUpgradeImage(loaded_);
  engine_.RequestCommStep(kUpgradeStart);
}

void FirmwareUpgrade::ButtonStopUpgradeClick() {
  engine_.RequestCommStep(0);
  emit SystemLine(T("升级已终止"));
}

void FirmwareUpgrade::ShowUpgradeStage(const QString& text) {
  label_upgrade_->SetValue(text);
  const QString prefix = T("进度：");
  bool number = false;
  const int percent = text.startsWith(prefix) && text.endsWith('%')
                          ? text.mid(prefix.size(), text.size() - prefix.size() - 1).toInt(&number)
                          : 0;
  if (number) {
    progress_->setValue(qBound(0, percent, 100));
  } else if (text == T("1.传送文件信息")) {
    progress_->setValue(0);
  } else if (text == T("5.升级成功，已复位")) {
    progress_->setValue(100);
  }
}

}  // namespace velmax
