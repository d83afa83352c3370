// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/maintenance_module.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "core/clock_words.h"
#include "core/register_map.h"
#include "link/engine_commands.h"
#include "maintenance/firmware_upgrade.h"
#include "maintenance/network_search.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "widgets/value_label.h"

namespace velmax {

namespace {

// The first of `candidates` that exists, as a file address; the last one when none does.
QString LocalPage(const QStringList& candidates) {
  for (const QString& path : candidates) {
    if (QFileInfo::exists(path)) return QUrl::fromLocalFile(path).toString();
  }
  return QUrl::fromLocalFile(candidates.last()).toString();
}

QString InstalledDocFolder() {
  return QCoreApplication::applicationDirPath() + "/../share/doc/velmax";
}

}  // namespace

// The project publishes no web address of its own yet: the manual is the README that ships
// with the program (installed, or in the source tree it was built from), and the source page
// is the address a packager gives at configure time, else the source tree itself.
QString DefaultManualUrl() {
  return LocalPage({QDir::cleanPath(InstalledDocFolder() + "/README.md"),
                    QString::fromUtf8(VELMAX_SOURCE_DIR "/README.md")});
}

QString DefaultSourceUrl() {
  const QString configured = QString::fromUtf8(VELMAX_SOURCE_URL);
  if (!configured.isEmpty()) return configured;
  return LocalPage({QDir::cleanPath(InstalledDocFolder()), QString::fromUtf8(VELMAX_SOURCE_DIR)});
}

MaintenanceModule::MaintenanceModule(EngineCommands& engine, Dialogs& dialogs,
                                     const EngineInputs& inputs, SerialDevice& serial,
                                     std::function<void()> forget_devices, QWidget* parent)
    : QObject(parent),
      engine_(engine),
      dialogs_(dialogs),
      search_(new NetworkSearch(engine, dialogs, inputs, std::move(forget_devices), parent)),
      upgrade_(new FirmwareUpgrade(engine, dialogs, inputs, serial, parent)),
      local_time_([] { return QDateTime::currentDateTime(); }) {
  connect(search_, &NetworkSearch::SystemLine, this, &MaintenanceModule::SystemLine);
  connect(search_, &NetworkSearch::Notice, this, &MaintenanceModule::Notice);
  connect(search_, &NetworkSearch::InstrumentAddressChosen, this,
          &MaintenanceModule::InstrumentAddressChosen);
  connect(search_, &NetworkSearch::BroadcastAddressChanged, this,
          &MaintenanceModule::BroadcastAddressChanged);
  connect(upgrade_, &FirmwareUpgrade::SystemLine, this, &MaintenanceModule::SystemLine);
  connect(upgrade_, &FirmwareUpgrade::UpgradeFileChosen, this,
          &MaintenanceModule::UpgradeFileChosen);
  connect(upgrade_->ResetButton(), &QPushButton::clicked, this, &MaintenanceModule::Button106Click);
  connect(upgrade_->ClockButton(), &QPushButton::clicked, this,
          &MaintenanceModule::ButtonSetClockClick);
}

QWidget* MaintenanceModule::UpgradeGroup() const { return upgrade_->Group(); }
QWidget* MaintenanceModule::SearchGroup() const { return search_->Group(); }
QCheckBox* MaintenanceModule::AutoUpgradeBox() const { return upgrade_->AutoUpgradeBox(); }
ValueLabel* MaintenanceModule::UpgradeLabel() const { return upgrade_->UpgradeLabel(); }
ValueLabel* MaintenanceModule::UpgradeTimeLabel() const { return upgrade_->UpgradeTimeLabel(); }

void MaintenanceModule::ApplySettings(const MaintenanceSettings& settings) {
  search_->SetBroadcastAddress(settings.broadcast_address);
  manual_url_ = settings.manual_url.isEmpty() ? DefaultManualUrl() : settings.manual_url;
  source_url_ = settings.source_url.isEmpty() ? DefaultSourceUrl() : settings.source_url;
}

MaintenanceSettings MaintenanceModule::Settings() const {
  return {search_->BroadcastAddress(), manual_url_, source_url_};
}

void MaintenanceModule::ShowUpgradeStage(const QString& text) { upgrade_->ShowUpgradeStage(text); }

void MaintenanceModule::ShowSearchReply(const DeviceStatus& devices) {
  search_->ShowSearchReply(devices);
}

void MaintenanceModule::ButtonSetClockClick() {
  // Read once: the time of the click, not of the send; milliseconds are not sent.
  const QDateTime now = local_time_();
  const QDate date = now.date();
  const QTime time = now.time();
  const ClockWords words = ClockWordsOf(date.year(), date.month(), date.day(), time.hour(),
                                        time.minute(), time.second());
  // The confirmation travels with this write: one clicked again, or another 10H write waiting
  // in the slot, cannot take it away.
  engine_.PostConfirmedWrite10H(reg::kClock, reg::kClockCount, words.data());
  emit LuaLine(T("同步时钟"));
  upgrade_->ClockResultLabel()->SetValue(T("同步时钟"));
}

void MaintenanceModule::ShowClockConfirmed() {
  upgrade_->ClockResultLabel()->SetValue(T("写寄存器成功"));
}

ValueLabel* MaintenanceModule::ClockResultLabel() const { return upgrade_->ClockResultLabel(); }

void MaintenanceModule::Button106Click() {
  engine_.PostWrite06H(reg::kReset, reg::kResetProcessor);
}

void MaintenanceModule::N9Click() { dialogs_.OpenUrl(manual_url_); }

void MaintenanceModule::N10Click() { dialogs_.OpenUrl(source_url_); }

}  // namespace velmax
