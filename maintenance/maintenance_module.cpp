// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/maintenance_module.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace velmax {

MaintenanceModule::MaintenanceModule(EngineCommands& engine, Dialogs& dialogs, QWidget* parent)
    : QObject(parent), engine_(engine), dialogs_(dialogs) {
  auto* group = new QGroupBox("固件升级", parent);
  group->setObjectName("GroupBoxUpgrade");
  upgrade_group_ = group;
  auto_upgrade_ = new QCheckBox("批量自动升级", group);
  auto_upgrade_->setObjectName("CheckBoxAutoUpgrade");
  label_upgrade_ = new QLabel("------------------------------------", group);
  label_upgrade_->setObjectName("LabelUpgrade");
  label_upd_time_ = new QLabel("-------", group);
  label_upd_time_->setObjectName("LabelUPDTime");

  auto* column = new QVBoxLayout(group);
  column->addWidget(auto_upgrade_);
  column->addWidget(label_upgrade_);
  column->addWidget(label_upd_time_);
}

}  // namespace velmax
