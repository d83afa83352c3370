// SPDX-License-Identifier: GPL-3.0-or-later
// The "Lua小程序" tab: the program file and its download, the two script editors, the 16
// command slots (note, command, "执行") and the print console with its UDP listener, in three
// columns. Lua text goes out through the engine's immediate 65H path and program downloads
// through its posted step 300; the engine's console lines arrive through AddLine.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/lua_texts.h"
#include "lua/lua_settings.h"
#include "lua/print_line_state.h"
#include "platform/translation.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace velmax {

class Dialogs;
class EngineCommands;
class PrintListener;

class LuaModule : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSlots = kLuaSlots;
  static constexpr qint64 kProgramLimitBytes = kLuaProgramLimitBytes;
  // Older lines are dropped: what a print flood leaves behind stays a few megabytes.
  static constexpr int kConsoleLines = 10000;
  // Datagrams shown per pass of the event loop; the rest wait for the next pass, so a print
  // flood never holds the window up.
  static constexpr std::size_t kDatagramsPerPass = 2000;
  static constexpr std::size_t kBytesPerPass = 256 * 1024;  // long datagrams: fewer a pass

  // Builds every control under `tab` (the Lua tab) and lays them out on it.
  LuaModule(EngineCommands& engine, Dialogs& dialogs, QWidget* tab);
  ~LuaModule() override;

  QLineEdit* FileName() const { return file_name_; }  // RichEditFileName
  // Button56 "同步时钟": the clock is the maintenance module's; the main window connects it.
  QPushButton* ClockButton() const { return button56_; }
  // n = 1 … 16
  QLineEdit* Note(int n) const { return notes_.at(n - 1); }               // EditLuaNote<n>
  QLineEdit* Command(int n) const { return commands_.at(n - 1); }         // EditLua<n>
  QPushButton* RunButton(int n) const { return run_buttons_.at(n - 1); }  // Button8 … Button41
  // n = 1 or 2
  QPlainTextEdit* Script(int n) const { return n == 1 ? script1_ : script2_; }  // MemoLuaTemp<n>
  QCheckBox* WordWrap() const { return word_wrap_; }            // CheckBoxLuaWordWrap
  QCheckBox* ListenBox() const { return udp777_; }              // CheckBoxUDP777
  QPlainTextEdit* Console() const { return console_; }          // MemoLuaOut
  const PrintListener& Listener() const { return *listener_; }  // IdUDPServer1

  // The [Lua] section of app.ini into the controls, and back.
  void ApplySettings(const LuaSettings& settings);
  LuaSettings Settings() const;

  // The listener's port, [Lua] PrintPort (777 unless a test moves it).
  // The tick box names the port in use: "打开 UDP 监听端口777" by default.
  void SetPrintPort(std::uint16_t port);
  static QString ListenBoxText(std::uint16_t port) { return T("打开 UDP 监听端口%1").arg(port); }
  std::uint16_t PrintPort() const { return print_port_; }

  void AddLine(const QString& line);  // a new last line of MemoLuaOut

  void Button32Click();  // "打开文件"
  void Button34Click();  // "下载Lua程序"
  void Button8Click() { RunSlot(1); }
  void Button9Click() { RunSlot(2); }
  void Button10Click() { RunSlot(3); }
  void Button11Click() { RunSlot(4); }
  void Button12Click() { RunSlot(5); }
  void Button13Click() { RunSlot(6); }
  void Button25Click() { RunSlot(7); }
  void Button26Click() { RunSlot(8); }
  void Button28Click() { RunSlot(9); }
  void Button33Click() { RunSlot(10); }
  void Button35Click() { RunSlot(11); }
  void Button36Click() { RunSlot(12); }
  void Button38Click() { RunSlot(13); }
  void Button39Click() { RunSlot(14); }
  void Button40Click() { RunSlot(15); }
  void Button41Click() { RunSlot(16); }
  void Button37Click();  // "执行" of MemoLuaTemp1
  void Button63Click();  // "执行" of MemoLuaTemp2
  void RunLuaText(const QString& text);
  void Button27Click();  // "清屏"
  void CheckBoxUDP777Click();
  void CheckBoxLuaWordWrapClick();
  // Shows one received datagram.
  void IdUDPServer1UDPRead(const QByteArray& datagram) { ShowDatagrams({datagram}); }
  // Shows received datagrams, in order, with one change of the console for all of them.
  void ShowDatagrams(const std::vector<QByteArray>& datagrams);

  // The message when the listener cannot bind `port`: the cause, and for a privileged port
  // the two ways out (the capability on the executable, or the unprivileged port range).
  static QString ListenFailureText(std::uint16_t port, int error_number);

  // Datagrams taken from the listener and not shown yet (at most the listener's bound and one
  // pass more).
  std::size_t WaitingDatagrams() const { return waiting_.size(); }

 private:
  bool RefusedUnreadable(const QString& path);
  void RunSlot(int n) { RunLuaText(CommandText(n)); }
  QString CommandText(int n) const;
  void TakeListenerDatagrams();
  void ShowWaitingPass();
  // Runs the datagrams through PrintLineState and collects what they add at the console's end.
  void Collect(const QByteArray& datagram, QString* insert);
  void InsertAtEnd(const QString& insert);

  EngineCommands& engine_;
  Dialogs& dialogs_;
  QWidget* tab_;
  QLineEdit* file_name_;
  QPushButton* button32_;
  QPushButton* button34_;
  QPushButton* button56_;
  QPlainTextEdit* script1_;
  QPushButton* button37_;
  QPlainTextEdit* script2_;
  QPushButton* button63_;
  QCheckBox* clear_before_run_;  // CheckBoxClear
  std::array<QLineEdit*, kSlots> notes_{};
  std::array<QLineEdit*, kSlots> commands_{};
  std::array<QPushButton*, kSlots> run_buttons_{};
  QPushButton* button27_;
  QCheckBox* udp777_;
  QCheckBox* word_wrap_;
  QPlainTextEdit* console_;

  PrintListener* listener_;  // IdUDPServer1
  PrintLineState print_state_;
  std::deque<QByteArray> waiting_;
  bool said_listener_closed_ = false;  // the console said a command's prints cannot show
  std::uint64_t reported_drops_ = 0;   // the listener's drops already said in the console
  QTimer* next_pass_;
  std::uint16_t print_port_ = kDefaultPrintPort;
};

}  // namespace velmax
