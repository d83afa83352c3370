// SPDX-License-Identifier: GPL-3.0-or-later
#include "lua/lua_module.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

#include "core/file_check.h"
#include "link/engine_commands.h"
#include "link/request_builder.h"
#include "lua/print_listener.h"
#include "lua/slot_markers.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/translation.h"
#include "platform/velmax_application.h"
#include "widgets/named.h"
#include "widgets/stored_text.h"

namespace velmax {

namespace {

// The engine's download steps: while CommStep is one of them a transfer is running.
constexpr int kFirstDownloadStep = 300;
// Both ends belong to the range: Button34Click refuses a new download at steps 300, 301, 302 and
// 303.
constexpr int kLastDownloadStep = 303;

// The handler of each slot's "执行", in row order.
constexpr void (LuaModule::*kSlotHandlers[LuaModule::kSlots])() = {
    &LuaModule::Button8Click,  &LuaModule::Button9Click,  &LuaModule::Button10Click,
    &LuaModule::Button11Click, &LuaModule::Button12Click, &LuaModule::Button13Click,
    &LuaModule::Button25Click, &LuaModule::Button26Click, &LuaModule::Button28Click,
    &LuaModule::Button33Click, &LuaModule::Button35Click, &LuaModule::Button36Click,
    &LuaModule::Button38Click, &LuaModule::Button39Click, &LuaModule::Button40Click,
    &LuaModule::Button41Click};
// Runs parallel to kSlotHandlers: entry i numbers the button whose click runs handler i, so the
// two tables have to change together. Slot 7, at index 6, is Button25 in both.
constexpr int kSlotButtonNumbers[LuaModule::kSlots] = {8,  9,  10, 11, 12, 13, 25, 26,
                                                       28, 33, 35, 36, 38, 39, 40, 41};

QPlainTextEdit* NewScriptEditor(const QString& name, const QString& accessible, QWidget* parent) {
  auto* editor = Named(new QPlainTextEdit(parent), name, accessible);
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return editor;
}

}  // namespace

// Builds the three columns first, then the listener and the pass timer, and connects the signals
// last, so that the initial ticks set on the way run no handler. The tab is the QObject parent and
// deletes a module that still exists when it goes.
LuaModule::LuaModule(EngineCommands& engine, Dialogs& dialogs, QWidget* tab)
    : QObject(tab), engine_(engine), dialogs_(dialogs), tab_(tab) {
  auto* splitter = new QSplitter(Qt::Horizontal, tab);
  splitter->setObjectName("SplitterLua");

  // Left column: program file and the two script editors, one above the other.
  auto* left = new QSplitter(Qt::Vertical, splitter);
  auto* upper = new QWidget(left);
  auto* upper_layout = new QVBoxLayout(upper);
  upper_layout->setContentsMargins(4, 4, 4, 4);
  auto* path_label = new QLabel(T("Lua文件路径："), upper);
  upper_layout->addWidget(path_label);
  file_name_ = Named(new QLineEdit(upper), "RichEditFileName", T("Lua文件路径"));
  file_name_->setReadOnly(true);
  path_label->setBuddy(file_name_);
  upper_layout->addWidget(file_name_);
  auto* file_row = new QHBoxLayout;
  button32_ = Named(new QPushButton(T("打开文件"), upper), "Button32");
  button34_ = Named(new QPushButton(T("下载Lua程序"), upper), "Button34");
  file_row->addWidget(button32_);
  file_row->addWidget(button34_);
  button56_ = Named(new QPushButton(T("同步时钟"), upper), "Button56");
  file_row->addWidget(button56_);
  file_row->addStretch(1);
  upper_layout->addLayout(file_row);
  script1_ = NewScriptEditor("MemoLuaTemp1", T("Lua脚本1"), upper);
  upper_layout->addWidget(script1_, 1);
  button37_ = Named(new QPushButton(T("执行"), upper), "Button37", T("执行脚本1"));
  upper_layout->addWidget(button37_, 0, Qt::AlignLeft);
  auto* lower = new QWidget(left);
  auto* lower_layout = new QVBoxLayout(lower);
  lower_layout->setContentsMargins(4, 4, 4, 4);
  script2_ = NewScriptEditor("MemoLuaTemp2", T("Lua脚本2"), lower);
  lower_layout->addWidget(script2_, 1);
  auto* lower_row = new QHBoxLayout;
  button63_ = Named(new QPushButton(T("执行"), lower), "Button63", T("执行脚本2"));
  clear_before_run_ = Named(new QCheckBox(T("执行前清屏"), lower), "CheckBoxClear");
  clear_before_run_->setChecked(true);
  lower_row->addWidget(button63_);
  lower_row->addWidget(clear_before_run_);
  lower_row->addStretch(1);
  lower_layout->addLayout(lower_row);

  // Middle column: the 16 slots.
  auto* middle = new QWidget(splitter);
  auto* grid = new QGridLayout(middle);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(3);
  grid->addWidget(new QLabel(T("注释"), middle), 0, 1, Qt::AlignCenter);
  grid->addWidget(new QLabel(T("Lua程序"), middle), 0, 2, Qt::AlignCenter);
  for (int i = 0; i < kSlots; ++i) {
    // The object names use the plain number and the visible labels the padded one: slot 3 is
    // EditLuaNote3 but is labelled 03.
    const QString n = QString::number(i + 1);
    const QString row = QString("%1").arg(i + 1, 2, 10, QChar('0'));
    grid->addWidget(new QLabel(row, middle), i + 1, 0);
    notes_[i] = Named(new QLineEdit(middle), "EditLuaNote" + n, T("注释") + row);
    commands_[i] = Named(new QLineEdit(middle), "EditLua" + n, T("Lua程序") + row);
    run_buttons_[i] = Named(new QPushButton(T("执行"), middle),
                            QString("Button%1").arg(kSlotButtonNumbers[i]), T("执行") + row);
    grid->addWidget(notes_[i], i + 1, 1);
    grid->addWidget(commands_[i], i + 1, 2);
    grid->addWidget(run_buttons_[i], i + 1, 3);
    connect(run_buttons_[i], &QPushButton::clicked, this, Guarded(this, kSlotHandlers[i]));
  }
  auto* remark = new QLabel(T("目前Lua只能在以太网连接下运行"), middle);
  remark->setStyleSheet("color: gray;");
  // Row 0 holds the headings and rows 1 to 16 the slots, so the remark falls in row 17 and the
  // empty row 18 takes the spare height.
  grid->addWidget(remark, kSlots + 1, 0, 1, 4);
  grid->setRowStretch(kSlots + 2, 1);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(2, 3);

  // Right column: the console.
  auto* right = new QWidget(splitter);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(4, 4, 4, 4);
  auto* console_row = new QHBoxLayout;
  button27_ = Named(new QPushButton(T("清屏"), right), "Button27");
  udp777_ = Named(new QCheckBox(ListenBoxText(print_port_), right), "CheckBoxUDP777");
  word_wrap_ = Named(new QCheckBox(T("打印文本自动换行"), right), "CheckBoxLuaWordWrap");
  word_wrap_->setChecked(true);
  console_row->addWidget(button27_);
  console_row->addWidget(udp777_);
  console_row->addWidget(word_wrap_);
  console_row->addStretch(1);
  right_layout->addLayout(console_row);
  console_ = Named(new QPlainTextEdit(right), "MemoLuaOut", T("Lua打印输出"));
  console_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // An append-only log: the keyboard reads and selects it and types nothing into it, so Tab
  // (and Ctrl+Tab) move on.
  console_->setReadOnly(true);
  console_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Beyond this many lines the oldest are removed from the top, so a script that prints for hours
  // cannot grow the console without bound.
  console_->setMaximumBlockCount(kConsoleLines);
  right_layout->addWidget(console_, 1);

  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 3);
  splitter->setStretchFactor(2, 4);
  auto* layout = new QHBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  listener_ = new PrintListener(this);
  next_pass_ = new QTimer(this);
  next_pass_->setSingleShot(true);
  // A zero interval fires once the pending events have been handled, so the window still paints
  // and answers clicks between two passes of a flood.
  next_pass_->setInterval(0);
  connect(next_pass_, &QTimer::timeout, this, &LuaModule::ShowWaitingPass);
  connect(listener_, &PrintListener::DatagramsArrived, this, &LuaModule::TakeListenerDatagrams);

  connect(button32_, &QPushButton::clicked, this, &LuaModule::Button32Click);
  connect(button34_, &QPushButton::clicked, this, &LuaModule::Button34Click);
  // A Lua text is sent at once, which may find the address unusable.
  connect(button37_, &QPushButton::clicked, this, Guarded(this, &LuaModule::Button37Click));
  connect(button63_, &QPushButton::clicked, this, Guarded(this, &LuaModule::Button63Click));
  connect(button27_, &QPushButton::clicked, this, &LuaModule::Button27Click);
  connect(udp777_, &QCheckBox::toggled, this, &LuaModule::CheckBoxUDP777Click);
  // The tick was set before the handler was connected, so the console gets its first wrap mode
  // from this direct call.
  CheckBoxLuaWordWrapClick();
  // toggled, not clicked: the tick set at start-up from the settings runs the handler too.
  connect(word_wrap_, &QCheckBox::toggled, this, &LuaModule::CheckBoxLuaWordWrapClick);
}

// The body runs before the members are destroyed, so the listener is closed while the queue and
// the print state still exist.
LuaModule::~LuaModule() { listener_->Close(); }

// Slots are numbered from 1 in Note and Command but from 0 in the settings arrays, hence n - 1:
// slot 16 reads entry 15.
void LuaModule::ApplySettings(const LuaSettings& settings) {
  SetStoredText(file_name_, settings.file_name);
  for (int n = 1; n <= kSlots; ++n) {
    SetStoredText(Command(n), settings.commands[static_cast<std::size_t>(n - 1)]);
  }
  for (int n = 1; n <= kSlots; ++n) {
    SetStoredText(Note(n), settings.notes[static_cast<std::size_t>(n - 1)]);
  }
  script1_->setPlainText(settings.scripts[0]);
  script2_->setPlainText(settings.scripts[1]);
  word_wrap_->setChecked(settings.word_wrap);
  SetPrintPort(settings.print_port);
}

// Gathers the values from the widgets as they stand, including edits just typed. A field added
// here needs its line in ApplySettings as well, or it would be collected and never put back.
LuaSettings LuaModule::Settings() const {
  LuaSettings settings;
  settings.file_name = file_name_->text();
  for (int n = 1; n <= kSlots; ++n) {
    settings.commands[static_cast<std::size_t>(n - 1)] = Command(n)->text();
    settings.notes[static_cast<std::size_t>(n - 1)] = Note(n)->text();
  }
  settings.scripts = {script1_->toPlainText(), script2_->toPlainText()};
  settings.word_wrap = word_wrap_->isChecked();
  settings.print_port = print_port_;
  return settings;
}

// Starts a paragraph of its own and leaves print_state_ alone, which follows the datagrams only.
void LuaModule::AddLine(const QString& line) { console_->appendPlainText(line); }

// ---- program transfer ----

// A folder or anything else there that is not a readable file: said with its reason (a
// missing file keeps its own message).
bool LuaModule::RefusedUnreadable(const QString& path) {
  if (!QFileInfo::exists(path)) return false;
  const std::string reason = UnreadableFileReason(path.toStdString());
  // False means that no warning was shown, not that the file will open, so the callers still test
  // open themselves.
  if (reason.empty()) return false;
  dialogs_.ShowWarning(tab_->window(), QString::fromUtf8(kLuaFileOpenFailed) + T("：") + path +
                                           T("：") + QString::fromStdString(reason));
  return true;
}

// Checks the chosen file and keeps its absolute path, nothing more. Button34Click opens the file
// again, so changes saved in between are part of the download.
void LuaModule::Button32Click() {
  const QString path = dialogs_.OpenFileName(tab_->window(), "*.lua");
  if (path.isEmpty()) return;
  if (RefusedUnreadable(path)) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  // A file of exactly the limit is accepted, here and in Button34Click.
  if (file.size() > kProgramLimitBytes) {
    file.close();
    dialogs_.ShowMessage(tab_->window(), kLuaFileTooLarge);
    return;
  }
  file_name_->setText(QFileInfo(path).absoluteFilePath());
}

// Reads the file, fills the slots from its markers and posts the bytes to the engine. Every
// refusal returns before the first slot is touched, so a download that does not start leaves the
// notes and commands as they were.
void LuaModule::Button34Click() {
  // The running transfer reads its download state until its last block: a second download
  // waits for the user, not for the engine.
  const int step = engine_.CommStep();
  if (step >= kFirstDownloadStep && step <= kLastDownloadStep) {
    AddLine(T("Lua程序正在下载，请等这次下载结束后再试"));
    return;
  }
  // An empty path skips this check and gets the plain message of the next test.
  if (!file_name_->text().isEmpty() && RefusedUnreadable(file_name_->text())) return;
  QFile file(file_name_->text());
  if (file_name_->text().isEmpty() || !file.open(QIODevice::ReadOnly)) {
    dialogs_.ShowMessage(tab_->window(), kLuaFileOpenFailed);
    return;
  }
  // One byte past the limit tells a file that grew since its size was taken.
  const QByteArray program =
      file.size() > kProgramLimitBytes ? QByteArray() : file.read(kProgramLimitBytes + 1);
  // A file that was too large from the start has not been read and leaves program empty, so its
  // size is tested as well as the bytes read.
  if (file.size() > kProgramLimitBytes || program.size() > kProgramLimitBytes) {
    file.close();
    dialogs_.ShowMessage(tab_->window(), kLuaFileTooLarge);
    return;
  }
  file.close();
  // Each slot takes its entry whatever it held before, so text typed into the slots by hand is
  // replaced by a download.
  const auto markers = ReadSlotMarkers(program);
  for (int n = 1; n <= kSlots; ++n) {
    Note(n)->setText(markers[static_cast<std::size_t>(n - 1)].note);
    Command(n)->setText(markers[static_cast<std::size_t>(n - 1)].command);
  }
  // The pointer is valid only until this method returns, because program is a local.
  engine_.PostLuaDownload(reinterpret_cast<const std::uint8_t*>(program.constData()),
                          static_cast<std::uint32_t>(program.size()));
}

// ---- Lua commands ----

QString LuaModule::CommandText(int n) const { return Command(n)->text(); }

// The editor separates lines with \n alone, while the text is sent with \r\n. The added bytes
// count towards the limit in RunLuaText: the three characters of "a\nb" become four bytes.
void LuaModule::Button37Click() { RunLuaText(script1_->toPlainText().replace('\n', "\r\n")); }

void LuaModule::Button63Click() { RunLuaText(script2_->toPlainText().replace('\n', "\r\n")); }

void LuaModule::RunLuaText(const QString& text) {
  // Clearing comes first, so that the messages added further down, such as the one about a text
  // that is too long, remain on the console.
  if (clear_before_run_->isChecked()) Button27Click();
  const QByteArray bytes = ToCodePage(text);
  // The limit counts encoded bytes and not characters, so the test has to follow the conversion. A
  // text over the limit is refused whole and never cut.
  if (bytes.size() > static_cast<int>(kMaxBlockBytes)) {
    AddLine(QString::fromStdString(LuaTextTooLongText(static_cast<std::size_t>(bytes.size()))));
    return;
  }
  engine_.Immediate65H(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                       static_cast<std::uint32_t>(bytes.size()));
  // What the command prints comes back through the listener only: without it nothing would
  // ever appear, so the console says why, once until the listener has been opened.
  if (!udp777_->isChecked() && !said_listener_closed_) {
    AddLine(T("UDP 监听端口未打开，Lua 打印的内容不会显示：勾选“%1”").arg(udp777_->text()));
    said_listener_closed_ = true;
  }
}

// ---- console and listener ----

void LuaModule::Button27Click() {
  // Datagrams that arrived before the click still move PrintLineState, as if shown.
  QString discarded;
  // These datagrams are newer than those already in waiting_, so they join at the back: the print
  // state has to see them in order of arrival.
  for (const QByteArray& datagram : listener_->TakeDatagrams()) waiting_.push_back(datagram);
  for (const QByteArray& datagram : waiting_) Collect(datagram, &discarded);
  // A pass already scheduled may still fire after this; it shows only what has arrived since.
  waiting_.clear();
  console_->clear();
}

void LuaModule::CheckBoxLuaWordWrapClick() {
  console_->setLineWrapMode(word_wrap_->isChecked() ? QPlainTextEdit::WidgetWidth
                                                    : QPlainTextEdit::NoWrap);
}

QString LuaModule::ListenFailureText(std::uint16_t port, int error_number) {
  QString cause;
  if (error_number == EACCES || error_number == EPERM) {
    cause = T("没有权限：Linux上1024以下的端口只有特权程序才能打开");
  } else if (error_number == EADDRINUSE) {
    cause = T("端口已被其他程序占用");
  } else {
    cause = T("套接字错误");
  }
  // The port fills %1, then the two-string arg fills %2 and %3 in one go, so a percent sign inside
  // the cause is not taken for a place marker.
  QString text = T("无法打开UDP监听端口%1：%2（%3）。")
                     .arg(port)
                     .arg(cause, QString::fromLocal8Bit(std::strerror(error_number)));
  // The advice also follows other errors on a port below 1024: when 777 is already in use, the
  // text names that cause and still lists both ways.
  if (error_number == EACCES || error_number == EPERM || port < 1024) {
    text +=
        QString(T("\n\n两种解决办法，任选其一：\n"
                  "1. 给程序加上打开低端口的能力：sudo setcap cap_net_bind_service=+ep %1\n"
                  "2. 放开非特权端口的范围：sudo sysctl net.ipv4.ip_unprivileged_port_start=%2"))
            .arg(QCoreApplication::applicationFilePath())
            .arg(port);
  }
  return text;
}

// Stores the number and relabels the box, nothing more. A listener that is already open is not
// moved; the new number is used the next time CheckBoxUDP777Click opens it.
void LuaModule::SetPrintPort(std::uint16_t port) {
  print_port_ = port;
  udp777_->setText(ListenBoxText(port));
  udp777_->setAccessibleName(ListenBoxText(port));
}

// Connected to toggled, so a tick set by code opens or closes the port just as a click does.
void LuaModule::CheckBoxUDP777Click() {
  if (!udp777_->isChecked()) {
    listener_->Close();
    AddLine(T("UDP 777监听端口已关闭"));
    return;
  }
  // Cleared before the attempt, so that after a failed open the next command explains again why no
  // output appears.
  said_listener_closed_ = false;
  int error_number = 0;
  if (!listener_->Open(print_port_, &error_number)) {
    // The box shows what the listener does: it is not listening.
    {
      // Without the blocker, unticking the box would enter this handler again and report the
      // closing of a port that never opened.
      const QSignalBlocker quiet(udp777_);
      udp777_->setChecked(false);
    }
    // Shown after the box has been corrected, so the window behind the message already has the
    // true state.
    dialogs_.ShowMessage(tab_->window(), ListenFailureText(print_port_, error_number));
    return;
  }
  AddLine(T("UDP 777监听端口已打开"));
}

// With no pass scheduled the datagrams are shown at once, so a single print appears without delay.
// Otherwise the scheduled pass takes them; an extra pass for each signal would defeat the limits
// that keep the window responsive.
void LuaModule::TakeListenerDatagrams() {
  if (!next_pass_->isActive()) ShowWaitingPass();
}

// Takes from the listener only what the next passes show, so that what waits stays within the
// listener's bound; the listener counts what a flood makes it drop.
void LuaModule::ShowWaitingPass() {
  if (waiting_.size() < kDatagramsPerPass) {
    for (QByteArray& datagram : listener_->TakeDatagrams()) {
      waiting_.push_back(std::move(datagram));
    }
  }
  QString insert;
  std::size_t bytes = 0;
  // The pass ends at whichever limit comes first. The byte count is tested before a datagram is
  // added, so the last one may overshoot it, and one larger than kBytesPerPass is still shown
  // instead of blocking the queue.
  for (std::size_t i = 0; i < kDatagramsPerPass && bytes < kBytesPerPass && !waiting_.empty();
       ++i) {
    bytes += static_cast<std::size_t>(waiting_.front().size());
    Collect(waiting_.front(), &insert);
    waiting_.pop_front();
  }
  // The whole pass goes in as one edit, so the layout and the scrolling are paid for once and not
  // per datagram.
  InsertAtEnd(insert);
  // The listener is asked too, because the refill above may have been skipped or more may have
  // arrived since. The timer then picks them up without another signal.
  if (!waiting_.empty() || listener_->Waiting() != 0) {
    next_pass_->start();
    return;
  }
  // The flood is over once all that was kept is shown: what it dropped is said once.
  const std::uint64_t dropped = listener_->Dropped();
  if (dropped != reported_drops_) {
    // reported_drops_ holds the total already told, so only the difference is named: with 10 told
    // and 25 dropped in all, the line says 15.
    AddLine(QString::fromStdString(LuaPrintsDroppedText(dropped - reported_drops_)));
    reported_drops_ = dropped;
  }
}

// Bypasses waiting_ and the limits of a pass: everything given is shown at once, ahead of
// datagrams still queued.
void LuaModule::ShowDatagrams(const std::vector<QByteArray>& datagrams) {
  QString insert;
  for (const QByteArray& datagram : datagrams) Collect(datagram, &insert);
  InsertAtEnd(insert);
}

// Adds the effect of one datagram to the collected text. print_state_ carries over from one
// datagram to the next, so each has to pass through here once and in order of arrival, even when
// its text is thrown away as in Button27Click.
void LuaModule::Collect(const QByteArray& datagram, QString* insert) {
  PrintEffect effect = print_state_.Take(datagram);
  switch (effect.kind) {
    case PrintEffect::Kind::kNothing:
      return;
    case PrintEffect::Kind::kAppend:
      *insert += effect.text;
      return;
    // The break goes before the text and not after it, which leaves the last line open for a later
    // kAppend.
    case PrintEffect::Kind::kNewLine:
      *insert += '\n';
      *insert += effect.text;
      return;
  }
}

void LuaModule::InsertAtEnd(const QString& insert) {
  if (insert.isEmpty()) return;
  QTextDocument* document = console_->document();
  // A cursor of its own leaves the user's selection alone, and editing through the document works
  // although the console is read-only.
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  // A new line on an empty console is its first line.
  if (document->isEmpty() && insert.startsWith('\n')) {
    // Here "\nabc" goes in as "abc", without a blank line above it.
    cursor.insertText(insert.mid(1));
  } else {
    cursor.insertText(insert);
  }
  // The maximum is read after the insertion, which may have raised it; read earlier, it would stop
  // short of the new lines.
  console_->verticalScrollBar()->setValue(console_->verticalScrollBar()->maximum());
}

}  // namespace velmax
