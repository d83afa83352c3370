// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "calibration/calibration_window.h"
#include "link/serial_device.h"
#include "lua/lua_module.h"
#include "maintenance/maintenance_module.h"
#include "outputs/outputs_module.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"
#include "shell/dio_panel.h"
#include "shell/engine_bridge.h"
#include "shell/readout_logger.h"
#include "shell/readout_panel.h"
#include "shell/serial_group.h"
#include "shell/system_tab.h"
#include "widgets/combo_index.h"

namespace velmax {

TForm1::TForm1(TFormTcp& link, Dialogs& dialogs, Form1Options options)
    : link_(link), dialogs_(dialogs), options_(std::move(options)) {
  setObjectName("Form1");
  setWindowTitle("Norvane多功能开发工具");
  BuildMenuAndBars();

  page_control_ = new QTabWidget(this);
  page_control_->setObjectName("PageControl1");
  setCentralWidget(page_control_);

  auto* scope_tab = new QWidget(page_control_);
  scope_tab->setObjectName("TabSheetScope");
  auto* logic_tab = new QWidget(page_control_);
  logic_tab->setObjectName("TabSheetLogic");
  auto* lua_tab = new QWidget(page_control_);
  lua_tab->setObjectName("TabSheetLua");
  auto* system_tab = new QWidget(page_control_);
  system_tab->setObjectName("TabSheetSystem");
  page_control_->addTab(scope_tab, "示波器");
  page_control_->addTab(logic_tab, "逻辑分析仪");
  page_control_->addTab(lua_tab, "Lua小程序");
  page_control_->addTab(system_tab, "系统设置");

  EngineCommands& engine = link_.Commands();
  scope_ = new ScopeModule(engine, scope_tab);
  outputs_ = new OutputsModule(engine, dialogs_, scope_tab);
  BuildScopeTab(scope_tab);
  auto* logic_layout = new QVBoxLayout(logic_tab);
  logic_layout->setContentsMargins(2, 2, 2, 2);
  logic_layout->addWidget(scope_->LogicChart());
  lua_ = new LuaModule(engine, dialogs_, lua_tab);
  system_ = new SystemTab(dialogs_, system_tab);
  system_->Serial().AttachDevice(link_.Serial());
  maintenance_ = new MaintenanceModule(engine, dialogs_, link_.Inputs(), link_.Serial(),
                                       [this] { link_.Session().ForgetDevices(); }, system_tab);
  system_->AddLeftGroup(maintenance_->UpgradeGroup());
  system_->AddRightGroup(maintenance_->SearchGroup());
  connect(help_manual_, &QAction::triggered, maintenance_, &MaintenanceModule::N9Click);
  connect(lua_->ClockButton(), &QPushButton::clicked, maintenance_,
          &MaintenanceModule::ButtonSetClockClick);
  connect(help_source_, &QAction::triggered, maintenance_, &MaintenanceModule::N10Click);

  timer_upgrade_ = new QTimer(this);
  timer_upgrade_->setObjectName("TimerUpgrade");
  timer_upgrade_->setInterval(1000);
  connect(timer_upgrade_, &QTimer::timeout, this, [this] { link_.CountUpgradeSecond(); });
  timer_upgrade_->start();

  WireEngineOutputs();
  FormCreate();
  WireEngineInputs();

  resize(1280, 860);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TForm1::~TForm1() = default;

void TForm1::BuildMenuAndBars() {
  QMenu* file_menu = menuBar()->addMenu("文件");
  file_menu->setObjectName("N1");
  file_menu->addAction("打开")->setObjectName("N2");
  file_menu->addAction("保存")->setObjectName("N3");
  QMenu* help_menu = menuBar()->addMenu("帮助");
  help_menu->setObjectName("N8");
  help_manual_ = help_menu->addAction("操作说明");
  help_manual_->setObjectName("N9");
  help_source_ = help_menu->addAction("开源网址");
  help_source_->setObjectName("N10");

  QToolBar* tools = addToolBar("工具栏");
  tools->setObjectName("ToolBar1");
  tools->setMovable(false);
  tools->addAction("打开")->setObjectName("ToolButton1");
  tools->addAction("保存")->setObjectName("ToolButton2");

  // The first panel has its fixed width; the last one reaches to the bar's right edge.
  auto* link_panel = new QLabel("联机状态：");
  link_panel->setObjectName("StatusPanel0");
  link_panel->setFixedWidth(500);
  auto* version_panel = new QLabel("版本：V0.4 ,  2020-05-17");
  version_panel->setObjectName("StatusPanel1");
  version_panel->setMinimumWidth(100);
  statusBar()->setObjectName("StatusBar1");
  statusBar()->setSizeGripEnabled(false);
  statusBar()->addWidget(link_panel);
  statusBar()->addWidget(version_panel, 1);
}

void TForm1::BuildScopeTab(QWidget* tab) {
  readout_ = new ReadoutPanel(tab);
  readout_log_ = new ReadoutLogger(dialogs_, tab);
  dio_ = new DioPanel(link_.Commands(), tab);
  capture_tools_ = new CaptureTools(dialogs_, *scope_, tab);

  auto* calib_button = new QPushButton("模拟量校准", tab);
  calib_button->setObjectName("Button20");
  connect(calib_button, &QPushButton::clicked, this, &TForm1::Button20Click);

  auto* side = new QVBoxLayout;
  side->addWidget(scope_->RangePanel());
  side->addWidget(outputs_->Panel());
  side->addWidget(readout_->Panel());
  side->addStretch(1);
  side->addWidget(calib_button);

  auto* grid = new QGridLayout(tab);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->addWidget(scope_->ChartPanel(), 0, 0);
  grid->addWidget(capture_tools_->TablePanel(), 1, 0);
  grid->addLayout(side, 0, 1, 3, 1);
  auto* below_chart = new QHBoxLayout;
  below_chart->addWidget(dio_->Panel());
  below_chart->addWidget(readout_log_->Panel(), 1);
  outputs_->PlaceTvcc(*scope_->ModePanelLayout());
  below_chart->addWidget(scope_->ModePanel(), 0, Qt::AlignTop);
  grid->addLayout(below_chart, 2, 0);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(0, 1);
}

void TForm1::WireEngineInputs() {
  QComboBox* comm_port = system_->CommPort();
  auto comm_changed = [this, comm_port] { Inputs().SetCommPortIndex(ComboItemIndex(comm_port)); };
  connect(comm_port, &QComboBox::currentIndexChanged, this, comm_changed);
  connect(comm_port, &QComboBox::editTextChanged, this, comm_changed);
  comm_changed();

  QLineEdit* address = system_->InstrumentAddress();
  connect(address, &QLineEdit::textChanged, this,
          [this](const QString& text) { Inputs().SetInstrumentAddress(text.toStdString()); });
  Inputs().SetInstrumentAddress(address->text().toStdString());
  QLineEdit* port = system_->ScanPort();
  connect(port, &QLineEdit::textChanged, this,
          [this](const QString& text) { Inputs().SetInstrumentPort(text.toStdString()); });
  Inputs().SetInstrumentPort(port->text().toStdString());

  connect(scope_, &ScopeModule::SampleCountChanged, this,
          [this](std::uint32_t samples) { Inputs().SetSampleCount(samples); });
  Inputs().SetSampleCount(scope_->SampleCount());
  // The engine records the rate item with each capture it starts.
  connect(scope_, &ScopeModule::SampleRateIndexChanged, this,
          [this](int index) { Inputs().SetSampleRateIndex(index); });
  Inputs().SetSampleRateIndex(scope_->SampleRateIndex());

  QCheckBox* auto_read = scope_->AutoReadWaveBox();
  connect(auto_read, &QCheckBox::toggled, this, [this](bool on) { Inputs().SetAutoReadWave(on); });
  Inputs().SetAutoReadWave(auto_read->isChecked());

  QCheckBox* auto_upgrade = maintenance_->AutoUpgradeBox();
  connect(auto_upgrade, &QCheckBox::toggled, this,
          [this](bool on) { Inputs().SetAutoUpgrade(on); });
  Inputs().SetAutoUpgrade(auto_upgrade->isChecked());
  connect(maintenance_, &MaintenanceModule::UpgradeFileChosen, this,
          [this](const QString& path) { Inputs().SetUpgradeFileName(path.toStdString()); });
}

// What the engine shows: lines from the engine thread arrive queued, and so do the decoded
// readings, as copies.
void TForm1::WireEngineOutputs() {
  connect(&link_, &TFormTcp::SystemLine, system_, &SystemTab::AddLine);
  connect(&link_, &TFormTcp::LuaLine, lua_, &LuaModule::AddLine);
  connect(&link_, &TFormTcp::UpgradeStage, maintenance_, &MaintenanceModule::ShowUpgradeStage);
  connect(&link_, &TFormTcp::UpgradeTime, maintenance_->UpgradeTimeLabel(), &QLabel::setText);
  connect(&link_, &TFormTcp::UpgradeTimerSwitched, timer_upgrade_, [this](bool on) {
    if (on) {
      timer_upgrade_->start();
    } else {
      timer_upgrade_->stop();
    }
  });
  connect(&link_, &TFormTcp::StatusReceived, dio_, &DioPanel::ShowStatus);
  connect(&link_, &TFormTcp::StatusReceived, readout_, &ReadoutPanel::ShowReadings);
  connect(&link_, &TFormTcp::StatusReceived, readout_log_, &ReadoutLogger::ShowStatus);
  connect(&link_, &TFormTcp::RawReadingsReceived, readout_, &ReadoutPanel::ShowRawReadings);
  connect(&link_, &TFormTcp::SearchReplyReceived, maintenance_,
          &MaintenanceModule::ShowSearchReply);
  connect(maintenance_, &MaintenanceModule::SystemLine, system_, &SystemTab::AddLine);
  connect(maintenance_, &MaintenanceModule::LuaLine, lua_, &LuaModule::AddLine);
  connect(maintenance_, &MaintenanceModule::InstrumentAddressChosen, system_->InstrumentAddress(),
          &QLineEdit::setText);
  connect(maintenance_, &MaintenanceModule::BroadcastAddressChanged, this,
          [this](const QString& address) {
            link_.Session().SetBroadcastAddress(address.toStdString());
          });
  // Which address or port box is unusable, until it is mended.
  connect(&link_, &TFormTcp::LinkProblem, this, [this](const QString& text) {
    if (text.isEmpty()) {
      statusBar()->clearMessage();
    } else {
      statusBar()->showMessage(text);
    }
  });
}

ControlSnapshot& TForm1::Inputs() { return link_.Inputs(); }
EngineCommands& TForm1::Commands() { return link_.Commands(); }
int TForm1::UpgradeTimerCount() const { return link_.UpgradeTimerCount(); }
void TForm1::ResetUpgradeTimerCount() { link_.ResetUpgradeTimerCount(); }

int TForm1::SerialPortNo() const { return link_.Serial().PortNo(); }

QString TForm1::SerialPortPath() const {
  const SerialDevice& serial = link_.Serial();
  return serial.PathFollowsPortNo() ? QString() : QString::fromStdString(serial.PortName());
}

void TForm1::Button20Click() {
  if (calib_ != nullptr) calib_->ShowCalib();
}

bool TForm1::FormCloseQuery() {
  try {
    link_.Serial().SetActive(false);
  } catch (const std::exception&) {
    // Closing never fails the close of the window.
  }
  return true;
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  closed_ = true;
  FormClose();
  event->accept();
}

}  // namespace velmax
