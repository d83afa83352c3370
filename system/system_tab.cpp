// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/system_tab.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/translation.h"
#include "system/serial_group.h"
#include "widgets/combo_index.h"
#include "widgets/named.h"

namespace velmax {

// Builds the tab once and keeps pointers to the parts that others read or extend; the widgets
// belong to the Qt parent tree under the tab. Serial events travel from the serial group through
// its SystemLine signal to AddLine and so into the log. The order in which the two columns are
// filled matters, because the functions that add groups later count back from the end of each
// column.
SystemTab::SystemTab(Dialogs& dialogs, QWidget* tab) : QObject(tab) {
  auto* interface_group = new QGroupBox(T("通信接口"), tab);
  interface_group->setObjectName("GroupBoxInterface");
  comm_port_ = new QComboBox(interface_group);
  comm_port_->setObjectName("ComboBoxCommPort");
  MakeEditableChoice(comm_port_);
  comm_port_->addItems({T("0-以太网"), "1-WiFi", "2-USB"});
  comm_port_->setCurrentIndex(2);
  ip_addr_ = new QLineEdit("192.168.1.211", interface_group);
  ip_addr_->setObjectName("EditQzIPAddr");
  scan_port_ = new QLineEdit("30010", interface_group);
  scan_port_->setObjectName("EditScanPort");
  auto* form = new QFormLayout(interface_group);
  form->addRow(T("通信接口："), comm_port_);
  form->addRow(T("Norvane IP地址："), ip_addr_);
  form->addRow(T("UDP扫描端口："), scan_port_);

  serial_ = new SerialGroup(dialogs, tab);

  memo1_ = Named(new QPlainTextEdit(tab), "Memo1", T("系统日志"));
  memo1_->setMaximumBlockCount(kLogLines);
  auto* clear = Named(new QPushButton(T("清屏"), tab), "Button107");
  connect(clear, &QPushButton::clicked, this, &SystemTab::Button107Click);
  connect(serial_, &SerialGroup::SystemLine, this, &SystemTab::AddLine);

  left_ = new QVBoxLayout;
  left_->addWidget(interface_group);
  left_->addWidget(serial_->Group());
  left_->addStretch(1);

  right_ = new QVBoxLayout;
  auto* log_buttons = new QHBoxLayout;
  log_buttons->addStretch(1);
  log_buttons->addWidget(clear);
  right_->addWidget(memo1_, 1);
  right_->addLayout(log_buttons);

  auto* columns = new QHBoxLayout(tab);
  columns->addLayout(left_, 1);
  columns->addLayout(right_, 1);
}

// The last item of the left column is the stretch, so inserting at count - 1 puts the group above
// it and below the earlier groups. A plain append would land under the stretch, at the bottom of
// the tab.
void SystemTab::AddLeftGroup(QWidget* group) { left_->insertWidget(left_->count() - 1, group); }

// The right column ends with the log and its button row, so count - 2 is the place just above the
// log. Groups added one after another keep their order.
void SystemTab::AddRightGroup(QWidget* group) { right_->insertWidget(right_->count() - 2, group); }

void SystemTab::AddLine(const QString& line) { memo1_->appendPlainText(line); }

void SystemTab::Button107Click() { memo1_->clear(); }

}  // namespace velmax
