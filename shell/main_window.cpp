// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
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
#include "outputs/outputs_module.h"
#include "scope/scope_module.h"
#include "widgets/combo_index.h"
#include "shell/dio_panel.h"
#include "shell/readout_panel.h"
#include "shell/serial_group.h"
#include "shell/system_tab.h"

namespace velmax {

TForm1::TForm1(Form1Options options) : options_(std::move(options)) {
  setObjectName("Form1");
  setWindowTitle("Norvane多功能开发工具");
  BuildMenuAndBars();

  page_control_ = new QTabWidget(this);
  page_control_->setObjectName("PageControl1");
  setCentralWidget(page_control_);

  auto* scope_tab = new QWidget;
  scope_tab->setObjectName("TabSheetScope");
  auto* logic_tab = new QWidget;
  logic_tab->setObjectName("TabSheetLogic");
  auto* lua_tab = new QWidget;
  lua_tab->setObjectName("TabSheetLua");
  auto* system_tab = new QWidget;
  system_tab->setObjectName("TabSheetSystem");
  page_control_->addTab(scope_tab, "示波器");
  page_control_->addTab(logic_tab, "逻辑分析仪");
  page_control_->addTab(lua_tab, "Lua小程序");
  page_control_->addTab(system_tab, "系统设置");

  scope_ = new ScopeModule(relay_, this);
  outputs_ = new OutputsModule(relay_, this);
  BuildScopeTab(scope_tab);
  auto* logic_layout = new QVBoxLayout(logic_tab);
  logic_layout->setContentsMargins(2, 2, 2, 2);
  logic_layout->addWidget(scope_->LogicChart());
  lua_ = new LuaModule(lua_tab);
  system_ = new SystemTab(system_tab);

  timer_upgrade_ = new QTimer(this);
  timer_upgrade_->setObjectName("TimerUpgrade");
  timer_upgrade_->setInterval(1000);
  connect(timer_upgrade_, &QTimer::timeout, this, [this] { upgrade_seconds_.fetch_add(1); });
  timer_upgrade_->start();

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
  help_menu->addAction("操作说明")->setObjectName("N9");
  help_menu->addAction("开源网址")->setObjectName("N10");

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
  dio_ = new DioPanel(relay_, tab);

  auto* calib_button = new QPushButton("模拟量校准", tab);
  calib_button->setObjectName("Button20");
  connect(calib_button, &QPushButton::clicked, this, &TForm1::Button20Click);

  auto* side = new QVBoxLayout;
  side->addWidget(scope_->RangePanel());
  side->addWidget(outputs_->Panel());
  side->addWidget(outputs_->TvccPanel());  // until the mode panel offers it a place
  side->addWidget(readout_->Panel());
  side->addStretch(1);
  side->addWidget(calib_button);

  auto* grid = new QGridLayout(tab);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->addWidget(scope_->ChartPanel(), 0, 0);
  grid->addLayout(side, 0, 1, 2, 1);
  grid->addWidget(dio_->Panel(), 1, 0, Qt::AlignLeft);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(0, 1);
}

void TForm1::WireEngineInputs() {
  QComboBox* comm_port = system_->CommPort();
  auto comm_changed = [this, comm_port] { inputs_.SetCommPortIndex(ComboItemIndex(comm_port)); };
  connect(comm_port, &QComboBox::currentIndexChanged, this, comm_changed);
  connect(comm_port, &QComboBox::editTextChanged, this, comm_changed);
  comm_changed();

  QLineEdit* address = system_->InstrumentAddress();
  connect(address, &QLineEdit::textChanged, this,
          [this](const QString& text) { inputs_.SetInstrumentAddress(text.toStdString()); });
  inputs_.SetInstrumentAddress(address->text().toStdString());
  QLineEdit* port = system_->ScanPort();
  connect(port, &QLineEdit::textChanged, this,
          [this](const QString& text) { inputs_.SetInstrumentPort(text.toStdString()); });
  inputs_.SetInstrumentPort(port->text().toStdString());

  connect(scope_, &ScopeModule::SampleCountChanged, this,
          [this](std::uint32_t samples) { inputs_.SetSampleCount(samples); });
  inputs_.SetSampleCount(scope_->SampleCount());

  // Tick boxes of modules that read nothing else across: found by their names.
  if (auto* box = findChild<QCheckBox*>("CheckBoxAutoReadWave")) {
    connect(box, &QCheckBox::toggled, this, [this](bool on) { inputs_.SetAutoReadWave(on); });
    inputs_.SetAutoReadWave(box->isChecked());
  }
  if (auto* box = findChild<QCheckBox*>("CheckBoxAutoUpgrade")) {
    connect(box, &QCheckBox::toggled, this, [this](bool on) { inputs_.SetAutoUpgrade(on); });
    inputs_.SetAutoUpgrade(box->isChecked());
  }
}

void TForm1::AttachLink(EngineCommands& commands, SerialDevice& serial) {
  serial_ = &serial;
  serial_->SetPortNo(ini_param_.SerialPortNo);
  system_->Serial().AttachDevice(serial);
  relay_.Bind(commands);
}

int TForm1::SerialPortNo() const { return serial_ ? serial_->PortNo() : ini_param_.SerialPortNo; }

void TForm1::Button20Click() {
  if (calib_ != nullptr) calib_->ShowCalib();
}

bool TForm1::FormCloseQuery() {
  if (serial_ != nullptr) {
    try {
      serial_->SetActive(false);
    } catch (const std::exception&) {
      // Closing never fails the close of the window.
    }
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
