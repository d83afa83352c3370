// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_window.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "analyzer/analyzer_module.h"
#include "calibration/calibration_window.h"
#include "dio/dio_panel.h"
#include "link/device_link.h"
#include "link/serial_device.h"
#include "lua/lua_module.h"
#include "maintenance/maintenance_module.h"
#include "outputs/outputs_module.h"
#include "platform/accessible_names.h"
#include "platform/dialogs.h"
#include "platform/tab_order.h"
#include "platform/translation.h"
#include "platform/virtual_instrument.h"
#include "platform/window_geometry.h"
#include "readouts/readout_logger.h"
#include "readouts/readout_panel.h"
#include "scope/capture_tools.h"
#include "scope/scope_module.h"
#include "shell/engine_bridge.h"
#include "shell/link_state_text.h"
#include "shell/setup_files.h"
#include "system/serial_group.h"
#include "system/system_tab.h"
#include "widgets/combo_index.h"
#include "widgets/named.h"
#include "widgets/status_notice.h"
#include "widgets/value_label.h"

namespace velmax {

TForm1::TForm1(TFormTcp& link, Dialogs& dialogs, Form1Options options)
    : link_(link), dialogs_(dialogs), options_(std::move(options)) {
  setObjectName("Form1");
  setWindowTitle(T("Norvane多功能开发工具"));
  BuildMenuAndBars();

  page_control_ = new QTabWidget(this);
  page_control_->setObjectName("PageControl1");
  page_control_->setAccessibleName(T("功能页"));
  setCentralWidget(page_control_);

  QWidget* scope_tab = AddTab("TabSheetScope", T("示波器"));
  QWidget* logic_tab = AddTab("TabSheetLogic", T("逻辑分析仪"));
  QWidget* lua_tab = AddTab("TabSheetLua", T("Lua小程序"));
  QWidget* system_tab = AddTab("TabSheetSystem", T("系统设置"));
  QWidget* analyzer_tab = AddTab("TabSheetAnalyzer", T("网络分析"));

  EngineCommands& engine = link_.Commands();
  scope_ = new ScopeModule(engine, scope_tab);
  outputs_ = new OutputsModule(engine, dialogs_, scope_tab);
  BuildScopeTab(scope_tab);
  // USB with its port closed holds posts until it opens; every other link sends.
  setup_files_ = new SetupFiles(
      engine, dialogs_, *scope_, *outputs_,
      [this] { return ComboItemIndex(system_->CommPort()) != 2 || link_.Serial().Active(); }, this);
  BuildAnalyzerTab(analyzer_tab);
  auto* logic_layout = new QVBoxLayout(logic_tab);
  logic_layout->setContentsMargins(2, 2, 2, 2);
  logic_layout->addWidget(scope_->LogicChart());
  lua_ = new LuaModule(engine, dialogs_, lua_tab);
  system_ = new SystemTab(dialogs_, system_tab);
  system_->Serial().AttachDevice(link_.Serial());
  maintenance_ = new MaintenanceModule(
      engine, dialogs_, link_.Inputs(), link_.Serial(), [this] { link_.Session().ForgetDevices(); },
      system_tab);
  system_->AddLeftGroup(maintenance_->UpgradeGroup());
  system_->AddRightGroup(maintenance_->SearchGroup());
  connect(help_manual_, &QAction::triggered, maintenance_, &MaintenanceModule::N9Click);
  connect(lua_->ClockButton(), &QPushButton::clicked, maintenance_,
          &MaintenanceModule::ButtonSetClockClick);
  connect(help_source_, &QAction::triggered, maintenance_, &MaintenanceModule::N10Click);

  // The virtual instrument runs as long as the window: its destruction stops it.
  sim_ = new VirtualInstrument(this);
  connect(help_sim_, &QAction::triggered, this, &TForm1::ConnectVirtualInstrument);
  connect(sim_, &VirtualInstrument::Ready, this, &TForm1::PointLinkAtSim);
  connect(sim_, &VirtualInstrument::Failed, this, [this](const QString& reason) {
    notice_->Show(reason);
    dialogs_.ShowMessage(this, reason);
  });
  connect(&scope_->Captures().Export(), &CaptureExport::Notice, notice_, &StatusNotice::Show);
  connect(maintenance_, &MaintenanceModule::Notice, notice_, &StatusNotice::Show);
  connect(&scope_->Acquisition(), &AcquisitionPanel::StartedWithoutLink, notice_,
          [this] { notice_->Show(LinkClosedAtStartText()); });

  WireEngineOutputs();
  WireFileMenu();
  FormCreate();
  WireEngineInputs();
  BuildShortcuts();
  StartLinkStateLine();
  // Once every module has built its controls: names, Tab's way through the tabs.
  LetTabLeaveMultiLineBoxes(this, {lua_->Console()});
  NameControlsFromCaptions(this);
  OrderTabsAsShown(this);
  PlaceWindow();
}

TForm1::~TForm1() = default;

CaptureTools& TForm1::Captures() const { return scope_->Captures(); }

// Each tab's page scrolls: where the window is smaller than the panels need, they keep their
// minimum sizes and the page gets scroll bars instead of squeezing rows into each other.

QWidget* TForm1::AddTab(const char* name, const QString& caption) {
  auto* scroll = new QScrollArea(page_control_);
  scroll->setObjectName(QString(name) + "Scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget;
  page->setObjectName(name);
  scroll->setWidget(page);
  page_control_->addTab(scroll, caption);
  return page;
}

// The first size is 1280 x 860, or most of a larger screen, never more than the screen's
// available area, centred on it; the size and place of the last close come back only where they
// still fit a screen.
void TForm1::PlaceWindow() {
  const QMargins frame = FrameMarginsOf(this);
  const QRect remembered(window_geometry_.geometry.topLeft(),
                         window_geometry_.geometry.size().grownBy(frame));
  if (!window_geometry_.geometry.isEmpty() && FitsAScreen(remembered, AvailableScreenAreas())) {
    SetFrameGeometry(this, remembered);
    if (window_geometry_.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  const QRect available = AvailableAreaOf(nullptr);
  SetFrameGeometry(this, FirstGeometry(MainWindowSizeFor(available).grownBy(frame), available));
}

TForm1::WindowGeometry TForm1::CurrentWindowGeometry() const {
  WindowGeometry current;
  current.maximized = isMaximized();
  const QRect normal = current.maximized ? normalGeometry() : geometry();
  // Stored as what move() and resize() take back: the frame's corner and the inner size.
  current.geometry = QRect(current.maximized ? normal.topLeft() : pos(), normal.size());
  return current;
}

void TForm1::BuildLanguageMenu(QMenu* help_menu) {
  // Named in both languages, so that either reader finds it.
  QMenu* menu = help_menu->addMenu(QStringLiteral("语言 / Language"));  // untranslated
  menu->setObjectName("MenuLanguage");
  auto* group = new QActionGroup(menu);
  const struct {
    const char* name;
    QString caption;
    Language language;
  } choices[] = {{"ActionChinese", QStringLiteral("中文"), Language::kChinese},  // untranslated
                 {"ActionEnglish", QStringLiteral("English"), Language::kEnglish}};
  for (const auto& choice : choices) {
    QAction* action = menu->addAction(choice.caption);
    action->setObjectName(choice.name);
    action->setCheckable(true);
    action->setChecked(CurrentLanguage() == choice.language);
    group->addAction(action);
    const Language language = choice.language;
    connect(action, &QAction::triggered, this, [this, language] { ChooseLanguage(language); });
  }
}

void TForm1::ChooseLanguage(Language language) {
  chosen_language_ = QString::fromLatin1(LanguageKey(language));
  if (language == CurrentLanguage()) return;
  // Every caption is made at start, in the language of that start.
  dialogs_.ShowMessage(this, QStringLiteral("语言将在下次启动时生效。\n"  // untranslated
                                            "The language takes effect at the next start."));
}

void TForm1::BuildMenuAndBars() {
  QMenu* file_menu = menuBar()->addMenu(T("文件"));
  file_menu->setObjectName("N1");
  file_open_ = file_menu->addAction(T("打开"));
  file_open_->setObjectName("N2");
  file_save_ = file_menu->addAction(T("保存"));
  file_save_->setObjectName("N3");
  open_capture_ = file_menu->addAction(T("打开波形"));
  open_capture_->setObjectName("N4");
  file_menu->addSeparator();
  restore_setup_ = file_menu->addAction(T("启动时恢复上次的设置"));
  restore_setup_->setObjectName("N5");
  restore_setup_->setCheckable(true);
  file_menu->addSeparator();
  QAction* quit = file_menu->addAction(T("退出"));
  quit->setObjectName("NQuit");
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, &QWidget::close);
  QMenu* help_menu = menuBar()->addMenu(T("帮助"));
  help_menu->setObjectName("N8");
  // The captions carry no mnemonic of their own: Alt+F and Alt+H open the two menus.
  const std::pair<QKeySequence, QMenu*> menu_keys[] = {
      {QKeySequence(Qt::ALT | Qt::Key_F), file_menu},
      {QKeySequence(Qt::ALT | Qt::Key_H), help_menu}};
  for (const auto& [keys, menu] : menu_keys) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this,
            [this, menu = menu] { menuBar()->setActiveAction(menu->menuAction()); });
  }
  help_manual_ = help_menu->addAction(T("操作说明"));
  help_manual_->setObjectName("N9");
  help_source_ = help_menu->addAction(T("开源网址"));
  help_source_->setObjectName("N10");
  help_sim_ = help_menu->addAction(T("连接虚拟仪器"));
  help_sim_->setObjectName("NConnectSim");
  help_sim_->setToolTip(T("启动本机的虚拟仪器 norvane-sim，并经 127.0.0.1 (UDP) 连接它"));
  BuildLanguageMenu(help_menu);

  QToolBar* tools = addToolBar(T("工具栏"));
  tools->setObjectName("ToolBar1");
  tools->setMovable(false);
  tool_open_ = tools->addAction(T("打开"));
  tool_open_->setObjectName("ToolButton1");
  tool_save_ = tools->addAction(T("保存"));
  tool_save_->setObjectName("ToolButton2");

  // The first panel has its fixed width, its caption followed by what the link knows; the
  // last one reaches to the bar's right edge.
  auto* link_panel = new QWidget;
  link_panel->setObjectName("StatusLinkPanel");
  link_panel->setFixedWidth(500);
  auto* link_caption = new QLabel(T("联机状态："), link_panel);
  link_caption->setObjectName("StatusPanel0");
  link_state_ = new QLabel(link_panel);
  link_state_->setObjectName("StatusLinkState");
  link_caption->setBuddy(link_state_);
  auto* link_row = new QHBoxLayout(link_panel);
  link_row->setContentsMargins(0, 0, 0, 0);
  link_row->setSpacing(0);
  link_row->addWidget(link_caption);
  link_row->addWidget(link_state_, 1);
  auto* version_panel = new QLabel(T("版本：V0.4 ,  2020-05-17"));
  version_panel->setObjectName("StatusPanel1");
  version_panel->setMinimumWidth(std::max(100, version_panel->sizeHint().width()));
  statusBar()->setObjectName("StatusBar1");
  statusBar()->setSizeGripEnabled(false);
  statusBar()->addWidget(link_panel);
  // The notice takes the room between the link and the version, which keeps its own width
  // at the right edge: a notice is never squeezed out by a label that does not change.
  notice_ = new StatusNotice;
  statusBar()->addWidget(notice_, 1);
  statusBar()->addPermanentWidget(version_panel);
}

// The menu's file actions and the tool bar's two buttons; each menu action has a shortcut,
// and F10 opens the menu for the rest, so all of them are reached from the keyboard.
void TForm1::WireFileMenu() {
  connect(file_open_, &QAction::triggered, setup_files_, &SetupFiles::OpenSetup);
  connect(tool_open_, &QAction::triggered, setup_files_, &SetupFiles::OpenSetup);
  connect(file_save_, &QAction::triggered, setup_files_, &SetupFiles::SaveSetup);
  connect(tool_save_, &QAction::triggered, setup_files_, &SetupFiles::SaveSetup);
  connect(open_capture_, &QAction::triggered, &scope_->Captures(), &CaptureTools::OpenCapture);
  file_open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  file_save_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  open_capture_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  for (QAction* action : {tool_open_, tool_save_}) {
    action->setToolTip(action->text() + T("设置"));
  }
  auto* menu_key = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(menu_key, &QShortcut::activated, this, [this] {
    menuBar()->setFocus(Qt::ShortcutFocusReason);
    menuBar()->setActiveAction(menuBar()->actions().value(0));
  });
}

namespace {

// A page of the scope tab's side column: `panels` one under the other, scrolled on its own
// (vertically only) where the window is shorter than they need; `grows` (one of them, or
// none) takes the height they leave.
QScrollArea* SidePage(const char* name, const QList<QWidget*>& panels, QWidget* grows = nullptr) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(4, 4, 4, 4);
  for (QWidget* panel : panels) column->addWidget(panel, panel == grows ? 1 : 0);
  if (grows == nullptr) column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QString::fromLatin1(name) + "Scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setWidget(page);
  scroll->setMinimumWidth(page->minimumSizeHint().width() +
                          scroll->verticalScrollBar()->sizeHint().width());
  return scroll;
}

}  // namespace

// The chart's column takes what the side column leaves: the cursor bar, Chart1 with its
// buttons and the measurement table, never scrolled. The side column holds the settings on
// three pages (acquisition, outputs, readings), each scrolling on its own, so that no page
// needs the tab to scroll as well.
void TForm1::BuildScopeTab(QWidget* tab) {
  readout_ = new ReadoutPanel(tab);
  readout_log_ = new ReadoutLogger(dialogs_, tab);
  dio_ = new DioPanel(link_.Commands(), tab);
  scope_->BuildCaptureTools(dialogs_, tab);

  auto* calib_button = Named(new QPushButton(T("模拟量校准"), tab), "Button20");
  connect(calib_button, &QPushButton::clicked, this, &TForm1::Button20Click);
  outputs_->PlaceTvcc(*scope_->ModePanelLayout());

  auto* side = new QTabWidget(tab);
  side->setObjectName("ScopeSideTabs");
  side->setAccessibleName(T("示波器设置"));
  side->addTab(
      SidePage("ScopeSideAcquisition", {scope_->RangePanel(), scope_->ModePanel(), calib_button}),
      T("采集设置"));
  side->addTab(SidePage("ScopeSideOutputs", {outputs_->Panel(), dio_->Panel()}), T("信号输出"));
  side->addTab(SidePage("ScopeSideReadings", {readout_->Panel(), readout_log_->Panel()},
                        readout_log_->Panel()),
               T("实时测量"));
  int side_width = 0;
  for (int i = 0; i < side->count(); ++i) {
    side_width = std::max(side_width, side->widget(i)->minimumWidth());
  }
  // As narrow as its widest page allows: the rest of the width is the chart's.
  side->setFixedWidth(side_width + side->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) * 2 +
                      4);

  auto* chart_column = new QVBoxLayout;
  chart_column->addWidget(scope_->ChartPanel(), 1);
  chart_column->addWidget(scope_->MeasurementPanel());
  auto* row = new QHBoxLayout(tab);
  row->setContentsMargins(2, 2, 2, 2);
  row->addLayout(chart_column, 1);
  row->addWidget(side);
}

namespace {

// A shortcut of the whole main window that presses `button` as a click would, shown in the
// button's tooltip. The caption stays as it is: no mnemonic is added.
void AddButtonShortcut(QWidget* window, QAbstractButton* button, const QKeySequence& keys) {
  auto* shortcut = new QShortcut(keys, window);
  QObject::connect(shortcut, &QShortcut::activated, button, [button] {
    if (button->isEnabled()) button->click();
  });
  const QString caption = button->toolTip().isEmpty() ? button->text() : button->toolTip();
  button->setToolTip(caption + " (" + keys.toString(QKeySequence::NativeText) + ')');
}

}  // namespace

void TForm1::BuildShortcuts() {
  AddButtonShortcut(this, scope_->Acquisition().StartButton(), QKeySequence(Qt::Key_F5));
  AddButtonShortcut(this, scope_->Acquisition().StopButton(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
  AddButtonShortcut(this, scope_->ExportDataButton(), QKeySequence(Qt::CTRL | Qt::Key_E));
  for (int i = 0; i < page_control_->count(); ++i) {
    const QKeySequence keys(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i));
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, page_control_,
            [this, i] { page_control_->setCurrentIndex(i); });
    page_control_->setTabToolTip(
        i, page_control_->tabText(i) + " (" + keys.toString(QKeySequence::NativeText) + ')');
  }
}

// The status bar's link line, shown again whenever what it reads changes: the controls, the
// serial port's state and the engine's note of its last exchange. Nothing polls it.
void TForm1::StartLinkStateLine() {
  connect(&link_, &TFormTcp::LastExchangeChanged, this, &TForm1::ShowLinkState);
  connect(&system_->Serial(), &SerialGroup::PortStatusShown, this, &TForm1::ShowLinkState);
  QComboBox* comm_port = system_->CommPort();
  connect(comm_port, &QComboBox::currentIndexChanged, this, &TForm1::ShowLinkState);
  connect(comm_port, &QComboBox::editTextChanged, this, &TForm1::ShowLinkState);
  connect(system_->InstrumentAddress(), &QLineEdit::textChanged, this, &TForm1::ShowLinkState);
  connect(system_->ScanPort(), &QLineEdit::textChanged, this, &TForm1::ShowLinkState);
  ShowLinkState();
}

void TForm1::ShowLinkState() {
  LinkStateView view;
  view.interface_index = ComboItemIndex(system_->CommPort());
  view.address = system_->InstrumentAddress()->text();
  view.port = system_->ScanPort()->text();
  view.serial_path = QString::fromStdString(link_.Serial().PortName());
  view.serial_open = link_.Serial().Active();
  view.last_exchange = link_.Commands().LastExchange();
  scope_->Acquisition().SetLinkOpen(view.interface_index != DeviceLink::kUsbIndex ||
                                    view.serial_open);
  const QString text = LinkStateText(view);
  if (link_state_->text() != text) {
    link_state_->setText(text);
    link_state_->setAccessibleName(T("联机状态：") + text);
  }
}

// While the link is on USB and the system has no USB serial port, the status bar says where
// the virtual instrument is.
void TForm1::ShowNoUsbHint() {
  const bool usb = ComboItemIndex(system_->CommPort()) == DeviceLink::kUsbIndex;
  notice_->SetStanding(usb && !usb_serial_present_ ? NoUsbHintText() : QString());
}

void TForm1::ConnectVirtualInstrument() { sim_->Start(lua_->PrintPort()); }

void TForm1::PointLinkAtSim(std::uint16_t port) {
  if (!link_before_sim_) {
    link_before_sim_ =
        LinkChoice{ComboItemIndex(system_->CommPort()), system_->InstrumentAddress()->text(),
                   system_->ScanPort()->text()};
  }
  sim_port_ = QString::number(port);
  system_->CommPort()->setCurrentIndex(0);  // "0-以太网": UDP
  system_->InstrumentAddress()->setText(QString::fromLatin1(VirtualInstrument::kAddress));
  system_->ScanPort()->setText(QString::number(port));
  notice_->Show(SimConnectedText(port));
}

void TForm1::WireEngineInputs() {
  QComboBox* comm_port = system_->CommPort();
  usb_serial_present_ = VirtualInstrument::UsbSerialPortPresent();
  auto comm_changed = [this, comm_port] {
    Inputs().SetCommPortIndex(ComboItemIndex(comm_port));
    ShowNoUsbHint();
  };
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

  // While a sweep runs, the engine's capture inputs are the sweep's.
  connect(scope_, &ScopeModule::SampleCountChanged, this, [this](std::uint32_t samples) {
    if (!analyzer_->Sweeping()) Inputs().SetSampleCount(samples);
  });
  Inputs().SetSampleCount(scope_->SampleCount());
  // The engine records the rate item with each capture it starts.
  connect(scope_, &ScopeModule::SampleRateIndexChanged, this, [this](int index) {
    if (!analyzer_->Sweeping()) Inputs().SetSampleRateIndex(index);
  });
  Inputs().SetSampleRateIndex(scope_->SampleRateIndex());

  connect(scope_, &ScopeModule::AutoReadWaveChanged, this, [this](bool on) {
    if (!analyzer_->Sweeping()) Inputs().SetAutoReadWave(on);
  });
  Inputs().SetAutoReadWave(scope_->AutoReadWave());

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
  connect(&link_, &TFormTcp::WriteConfirmed, maintenance_, &MaintenanceModule::ShowClockConfirmed);
  connect(&link_, &TFormTcp::UpgradeTime, maintenance_->UpgradeTimeLabel(), &ValueLabel::SetValue);
  connect(&link_, &TFormTcp::UpgradeTimerSwitched, this,
          [this](bool on) { link_.SetUpgradeTimerEnabled(on); });
  // The draw follows the engine's hand-over: nothing ticks while no capture waits.
  connect(&link_, &TFormTcp::CaptureReady, scope_, &ScopeModule::CaptureReady);
  connect(&link_, &TFormTcp::StatusUpdated, dio_, &DioPanel::ShowStatus);
  connect(&link_, &TFormTcp::StatusUpdated, readout_, &ReadoutPanel::ShowReadings);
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
bool TForm1::UpgradeTimerEnabled() const { return link_.UpgradeTimerEnabled(); }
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

bool TForm1::focusNextPrevChild(bool next) { return MoveFocusInScreenOrder(this, next); }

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
