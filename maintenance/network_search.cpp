// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/network_search.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "core/device_text.h"
#include "core/dotted_quad.h"
#include "core/register_map.h"
#include "link/engine_commands.h"
#include "link/engine_io.h"
#include "maintenance/broadcast_addresses.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "platform/velmax_application.h"
#include "widgets/named.h"

namespace velmax {
namespace {

constexpr int kUsbIndex = 2;

// The ten edits in the order of the detail table: identity (read-only), then the settings.
struct EditSpec {
  const char* name;
  const char* label;
  bool editable;
};
constexpr EditSpec kEdits[10] = {
    {"EditMac", VX_TEXT("MAC地址："), false},
    {"EditHardVer", VX_TEXT("硬件版本："), false},
    {"EditSoftVer", VX_TEXT("软件版本："), false},
    {"EditCpuID", VX_TEXT("CPU ID："), false},
    {"EditLocalIP", VX_TEXT("本机IP地址："), true},
    {"EditNetMask", VX_TEXT("子网掩码："), true},
    {"EditGateWay", VX_TEXT("网关地址："), true},
    {"EditJkxPort", VX_TEXT("本机端口号："), true},
    {"EditSysIP", VX_TEXT("管理系统IP："), true},
    {"EditSysPort", VX_TEXT("管理系统端口："), true},
};
enum EditIndex {
  kMac,
  kHardVer,
  kSoftVer,
  kCpuID,
  kLocalIP,
  kNetMask,
  kGateWay,
  kJkxPort,
  kSysIP,
  kSysPort
};

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

NetworkSearch::NetworkSearch(EngineCommands& engine, Dialogs& dialogs, const EngineInputs& inputs,
                             std::function<void()> forget_devices, QWidget* parent)
    : QObject(parent),
      engine_(engine),
      dialogs_(dialogs),
      inputs_(inputs),
      forget_devices_(std::move(forget_devices)),
      now_([] { return QTime::currentTime(); }) {
  group_ = Named(new QGroupBox(T("以太网和WiFi搜索"), parent), "GroupBoxSearch");

  list_ = Named(new QListWidget(group_), "ListBox1", T("搜索到的设备"));
  connect(list_, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });

  result_ = Named(new ValueLabel(T("扫描结果"), T("扫描结果"), group_), "LabelResult");

  search_ = Named(new QPushButton(T("搜索设备"), group_), "Button2");
  connect(search_, &QPushButton::clicked, this, &NetworkSearch::Button2Click);

  // The limited broadcast leaves by one interface only; the directed broadcasts reach the
  // network of each. The user may also type an address.
  broadcast_ = Named(new QComboBox(group_), "ComboBoxBroadcastAddr", T("广播地址"));
  broadcast_->setEditable(true);
  broadcast_->setInsertPolicy(QComboBox::NoInsert);  // a typed address is used, not listed
  for (const std::string& address : LocalBroadcastAddresses()) broadcast_->addItem(Q(address));
  broadcast_->setCurrentIndex(0);

  clear_ = Named(new QPushButton(T("清屏"), group_), "Button3");
  connect(clear_, &QPushButton::clicked, this, &NetworkSearch::Button3Click);

  form_ = new QWidget(group_);
  auto* form = new QFormLayout(form_);
  form->setContentsMargins(0, 0, 0, 0);
  for (std::size_t i = 0; i < edits_.size(); ++i) {
    auto* edit = Named(new QLineEdit(form_), kEdits[i].name,
                       T(kEdits[i].label).remove(QChar(0xFF1A)).remove(QLatin1Char(':')).trimmed());
    if (!kEdits[i].editable) {
      edit->setReadOnly(true);
      edit->setEnabled(false);  // greyed: these come from the instrument
    }
    form->addRow(T(kEdits[i].label), edit);
    edits_[i] = edit;
  }
  write_ = Named(new QPushButton(T("修改IP参数"), group_), "Button1");
  // The port texts are converted, and the settings broadcast at once: either may throw.
  connect(write_, &QPushButton::clicked, this, Guarded(this, &NetworkSearch::Button1Click));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(search_);
  buttons->addWidget(broadcast_, 1);
  buttons->addWidget(clear_);
  auto* column = new QVBoxLayout(group_);
  column->addLayout(buttons);
  column->addWidget(result_);
  // A few lines of instruments; Memo1 below keeps the room for the log.
  list_->setMinimumHeight(60);
  list_->setMaximumHeight(130);
  column->addWidget(list_, 1);
  column->addWidget(form_);
  column->addWidget(write_, 0, Qt::AlignRight);
}

QLineEdit* NetworkSearch::Edit(const char* object_name) const {
  for (std::size_t i = 0; i < edits_.size(); ++i) {
    if (std::strcmp(kEdits[i].name, object_name) == 0) return edits_[i];
  }
  return nullptr;
}

void NetworkSearch::SetBroadcastAddress(const QString& address) {
  const int index = broadcast_->findText(address);
  if (index >= 0) {
    broadcast_->setCurrentIndex(index);
  } else {
    broadcast_->setEditText(address);
  }
}

QString NetworkSearch::BroadcastAddress() const { return broadcast_->currentText().trimmed(); }

void NetworkSearch::ClearDetails() {
  for (QLineEdit* edit : edits_) edit->clear();
}

// A search that cannot start says why where the user looks: under the button, in the status
// bar and in the log.
void NetworkSearch::Refuse(const QString& why) {
  result_->SetValue(why);
  emit SystemLine(why);
  emit Notice(why);
}

void NetworkSearch::Button2Click() {
  if (inputs_.AutoReadWave()) {
    Refuse(T("请关闭自动刷新波形再开始扫描"));
    return;
  }
  if (inputs_.CommPortIndex() == kUsbIndex) {
    Refuse(kSearchNeedsNetwork);
    return;
  }
  if (!TakeBroadcastAddress()) return;
  forget_devices_();
  records_.clear();
  list_->clear();
  ClearDetails();
  engine_.PostDeviceSearch();
  emit SystemLine(T("开始自动搜索Norvane..."));
}

bool NetworkSearch::TakeBroadcastAddress() {
  // The address goes to the link only once it is one: a broadcast to an unusable address
  // would fail at every engine cycle instead.
  DottedQuad address{};
  if (!ParseDottedQuad(BroadcastAddress().toStdString(), &address)) {
    dialogs_.ShowMessage(group_->window(), T("广播地址格式错误"));
    return false;
  }
  emit BroadcastAddressChanged(Q(AddressText(address)));
  return true;
}

void NetworkSearch::Button3Click() {
  forget_devices_();
  records_.clear();
  list_->clear();
  ClearDetails();
}

void NetworkSearch::ShowSearchReply(const DeviceStatus& devices) {
  if (devices.DeviceCount <= 0 || devices.DeviceCount > kDeviceTableSize) return;
  const DeviceRecord& record = devices.DeviceTable[devices.DeviceCount - 1];
  records_.push_back(record);
  const QTime now = now_();
  const QString line = Q(SearchLine({now.hour(), now.minute(), now.second()}, record));
  list_->addItem(line);
  result_->SetValue(T("已扫描到: ") + QString::number(devices.DeviceCount));
  emit SystemLine(line);
  emit SystemLine(result_->text());
  // After every reply the details show the first instrument found.
  const QSignalBlocker quiet(list_);
  list_->setCurrentRow(0);
  ListBox1Click();
}

void NetworkSearch::ListBox1Click() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(records_.size())) return;
  const DeviceRecord& r = records_[row];
  edits_[kCpuID]->setText(Q(CpuIdText(r.CpuID)));
  edits_[kMac]->setText(Q(MacText(r.Mac)));
  edits_[kHardVer]->setText(Q(VersionText(r.HardVer)));
  edits_[kSoftVer]->setText(Q(VersionText(r.SoftVer)));
  edits_[kLocalIP]->setText(Q(AddressText(r.LocalIP)));
  edits_[kNetMask]->setText(Q(AddressText(r.NetMask)));
  edits_[kGateWay]->setText(Q(AddressText(r.GateWay)));
  edits_[kJkxPort]->setText(Q(PortText(r.LocalPort)));
  edits_[kSysIP]->setText(Q(AddressText(r.SysIP)));
  edits_[kSysPort]->setText(Q(PortText(r.SysPort)));
  emit InstrumentAddressChosen(edits_[kLocalIP]->text());
}

void NetworkSearch::Button1Click() {
  QWidget* owner = group_->window();
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(records_.size())) {
    dialogs_.ShowMessage(owner, T("请选择一个终端"));
    return;
  }
  DottedQuad address{}, mask{}, gateway{}, system_address{};
  auto quad = [this](int edit, DottedQuad* out) {
    return ParseDottedQuad(edits_[edit]->text().toStdString(), out);
  };
  if (!quad(kLocalIP, &address)) return dialogs_.ShowMessage(owner, T("本机IP地址格式错误"));
  if (!quad(kNetMask, &mask)) return dialogs_.ShowMessage(owner, T("子网掩码格式错误"));
  if (!quad(kGateWay, &gateway)) return dialogs_.ShowMessage(owner, T("网关地址格式错误"));
  // A port that is no integer raises the conversion error of the standard error box.
  const int port = StrToInt(edits_[kJkxPort]->text());
  if (port < 100 || port > 65535) return dialogs_.ShowMessage(owner, T("本机端口号格式错误"));
  if (!quad(kSysIP, &system_address))
    return dialogs_.ShowMessage(owner, T("管理系统IP地址格式错误"));
  const int system_port = StrToInt(edits_[kSysPort]->text());
  if (system_port > 65535) return dialogs_.ShowMessage(owner, T("管理系统端口号格式错误"));

  if (!TakeBroadcastAddress()) return;  // the settings go where the search went

  const std::array<std::uint16_t, 10> words =
      NetworkSettingsWords(address, mask, gateway, static_cast<std::uint16_t>(port), system_address,
                           static_cast<std::uint32_t>(system_port));
  // The MAC as received, not the text of EditMac.
  engine_.ImmediateBroadcast10H(records_[row].Mac, reg::kNetworkSettings,
                                reg::kNetworkSettingsCount, words.data());
  result_->SetValue("---");
}

}  // namespace velmax
