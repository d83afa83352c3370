// SPDX-License-Identifier: GPL-3.0-or-later
// A script that prints in a tight loop: norvane-sim sends 100,000 print datagrams as fast as
// it can, and the Lua tab's listener and console take them on the UI thread while the tab is
// on screen. Prints how long the UI thread was held up at most between two passes of its
// event loop, how many lines arrived and how long the flood took to show.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "link/modbus_frames.h"
#include "lua/lua_module.h"
#include "lua/print_listener.h"
#include "platform/dialogs.h"
#include "shell/engine_bridge.h"
#include "support/sim_process.h"

namespace {

constexpr int kPrints = 100000;

class SilentDialogs : public velmax::Dialogs {
 public:
  void ShowMessage(QWidget*, const QString& text) override { messages.push_back(text); }
  void ShowException(QWidget*, const QString& text) override { messages.push_back(text); }
  bool AskYesNo(QWidget*, const QString&) override { return false; }
  QString OpenFileName(QWidget*, const QString&) override { return {}; }
  void SerialSettings(QWidget*, velmax::SerialDevice&) override {}
  void OpenUrl(const QString&) override {}
  std::vector<QString> messages;
};

std::uint16_t FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t n = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

void SendLua(std::uint16_t sim_port, const std::string& text) {
  std::vector<std::uint8_t> frame = {0x01, 0x65, static_cast<std::uint8_t>(text.size() >> 8),
                                     static_cast<std::uint8_t>(text.size() >> 16)};
  frame.insert(frame.end(), text.begin(), text.end());
  frame.push_back(0x00);
  const std::size_t n = frame.size();
  frame.resize(n + 2);
  velmax::AppendCrc(frame.data(), 0, n);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(sim_port);
  sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

struct Round {
  double max_stall_ms = 0;
  double p99_gap_ms = 0;
  double shown_after_ms = 0;
  int lines = 0;
  int out_of_sequence = 0;         // lines that do not follow the one before: lost datagrams
  unsigned long long dropped = 0;  // by the listener's bound
  bool complete = false;
};

Round Flood(bool word_wrap, int prints, int padding) {
  Round round;
  const std::uint16_t print_port = FreeUdpPort();
  velmax::testing::SimProcess sim({"--print-port", std::to_string(print_port)});
  if (sim.Port() == 0) return round;
  velmax::FormTcpOptions options;
  options.link.broadcast_address = "127.255.255.255";
  velmax::TFormTcp link(options);  // never started: nothing is sent by the engine
  SilentDialogs dialogs;
  QWidget tab;
  auto* lua = new velmax::LuaModule(link.Commands(), dialogs, &tab);
  lua->WordWrap()->setChecked(word_wrap);
  lua->SetPrintPort(print_port);
  tab.resize(1280, 800);
  tab.show();
  lua->ListenBox()->click();
  if (!lua->ListenBox()->isChecked()) return round;

  // A zero timer runs once per pass of the event loop: the gaps between its runs are the
  // times the UI thread was busy with something else.
  std::vector<double> gaps;
  QElapsedTimer since_last;
  QTimer pass;
  pass.setInterval(0);
  QObject::connect(&pass, &QTimer::timeout, [&] {
    gaps.push_back(static_cast<double>(since_last.nsecsElapsed()) / 1e6);
    since_last.restart();
  });
  QApplication::processEvents();
  since_last.start();
  pass.start();

  QElapsedTimer clock;
  clock.start();
  // Each line is its number, then `padding` characters after a tab when asked for.
  const std::string pad = padding > 0 ? ", ('x'):rep(" + std::to_string(padding) + ")" : "";
  SendLua(sim.Port(), "for i = 1, " + std::to_string(prints) + " do print(i" + pad + ") end");
  QTextDocument* console = lua->Console()->document();
  while (clock.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Every print read, and all that was kept shown (a flood beyond the bound ends with the
    // line that says how many were dropped).
    if (lua->Listener().Received() >= static_cast<std::uint64_t>(prints) &&
        lua->Listener().Waiting() == 0 && lua->WaitingDatagrams() == 0) {
      round.complete = true;
      break;
    }
  }
  round.shown_after_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  pass.stop();
  round.lines = console->blockCount();
  round.dropped = lua->Listener().Dropped();
  int expected = -1;
  for (QTextBlock block = console->firstBlock(); block.isValid(); block = block.next()) {
    bool number = false;
    const int value = block.text().section('\t', 0, 0).toInt(&number);
    if (!number) continue;
    if (expected >= 0 && value != expected) ++round.out_of_sequence;
    expected = value + 1;
  }
  if (!gaps.empty()) {
    std::sort(gaps.begin(), gaps.end());
    round.max_stall_ms = gaps.back();
    round.p99_gap_ms = gaps[gaps.size() * 99 / 100];
  }
  lua->ListenBox()->click();
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf(
      "print flood from norvane-sim into MemoLuaOut (at most %d datagrams or %d KiB a "
      "pass, %d lines kept)\n",
      static_cast<int>(velmax::LuaModule::kDatagramsPerPass),
      static_cast<int>(velmax::LuaModule::kBytesPerPass / 1024), velmax::LuaModule::kConsoleLines);
  struct Setup {
    bool wrap;
    int prints;
    int padding;
  };
  for (const Setup& setup :
       {Setup{true, kPrints, 0}, Setup{false, kPrints, 0}, Setup{true, 5000, 4000}}) {
    const Round r = Flood(setup.wrap, setup.prints, setup.padding);
    std::printf(
        "  %6d prints (%s), word wrap %-3s: longest UI stall %6.1f ms, 99th percentile "
        "%5.1f ms, all shown after %7.1f ms, console lines %d, gaps in the sequence %d, "
        "dropped %llu%s\n",
        setup.prints, setup.padding > 0 ? "number, tab, 4000 x" : "number only",
        setup.wrap ? "on" : "off", r.max_stall_ms, r.p99_gap_ms, r.shown_after_ms, r.lines,
        r.out_of_sequence, r.dropped, r.complete ? "" : " (INCOMPLETE)");
  }
  return 0;
}
