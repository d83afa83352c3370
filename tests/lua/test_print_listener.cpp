// SPDX-License-Identifier: GPL-3.0-or-later
// CheckBoxUDP777 and the print listener: a port that cannot be opened leaves the box unticked
// with a message that names the cause, an open listener shows every datagram in order, and
// closing it says so.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <memory>

#include "lua/lua_module.h"
#include "lua/print_listener.h"
#include "shell/engine_bridge.h"
#include "shell/shell_fixture.h"
#include "support/udp_peer.h"

namespace velmax {
namespace {

// A port that was free a moment ago.
std::uint16_t FreePort() {
  testing::UdpPeer probe("0.0.0.0");
  return probe.Port();
}

class LuaListener : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    tab_ = std::make_unique<QWidget>();
    module_ = new LuaModule(Link().Commands(), dialogs_, tab_.get());
  }
  void TearDown() override {
    tab_.reset();
    ShellTest::TearDown();
  }
  QStringList Lines() const { return module_->Console()->toPlainText().split('\n'); }

  std::unique_ptr<QWidget> tab_;
  LuaModule* module_ = nullptr;
};

TEST_F(LuaListener, PortInUseLeavesTheBoxUntickedWithAMessageThatNamesTheCause) {
  auto taken = std::make_unique<testing::UdpPeer>("0.0.0.0");
  module_->SetPrintPort(taken->Port());
  module_->ListenBox()->click();
  EXPECT_FALSE(module_->ListenBox()->isChecked());
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(dialogs_.messages[0].contains(QString("无法打开UDP监听端口%1").arg(taken->Port())))
      << dialogs_.messages[0].toStdString();
  EXPECT_TRUE(dialogs_.messages[0].contains("端口已被其他程序占用"));
  EXPECT_EQ(module_->Console()->toPlainText(), "");  // neither "已打开" nor "已关闭"

  // Once the port is free, the same box opens it.
  taken.reset();
  module_->ListenBox()->click();
  EXPECT_TRUE(module_->ListenBox()->isChecked());
  EXPECT_EQ(Lines(), QStringList{"UDP 777监听端口已打开"});
}

TEST_F(LuaListener, ThePrivilegedDefaultPortExplainsBothWaysOut) {
  EXPECT_EQ(module_->PrintPort(), 777);
  const QString text = LuaModule::ListenFailureText(777, EACCES);
  EXPECT_TRUE(text.contains("无法打开UDP监听端口777")) << text.toStdString();
  EXPECT_TRUE(text.contains("1024以下的端口"));
  EXPECT_TRUE(text.contains("sudo setcap cap_net_bind_service=+ep"));
  EXPECT_TRUE(text.contains("sudo sysctl net.ipv4.ip_unprivileged_port_start=777"));
}

TEST_F(LuaListener, EveryDatagramIsShownInOrderUntilTheListenerCloses) {
  module_->SetPrintPort(FreePort());
  module_->ListenBox()->click();
  ASSERT_TRUE(module_->ListenBox()->isChecked());
  testing::UdpPeer instrument;
  // The listener's reader takes the datagrams off the socket while the UI thread is busy
  // sending; the console then gets more of them at once than one pass shows.
  constexpr int kPerBurst = 100;
  constexpr int kTotal = 3 * static_cast<int>(LuaModule::kDatagramsPerPass) / 2;
  int sent = 0;
  while (sent < kTotal) {
    for (int i = 0; i < kPerBurst && sent < kTotal; ++i, ++sent) {
      const std::string line = std::to_string(sent) + "\r\n";
      instrument.SendTo("127.0.0.1", module_->PrintPort(),
                        std::vector<std::uint8_t>(line.begin(), line.end()));
    }
    // Paced by the reader, not by the UI thread, so that the kernel's buffer never fills.
    QElapsedTimer waited;
    waited.start();
    while (module_->Listener().Received() < static_cast<std::uint64_t>(sent)) {
      ASSERT_LT(waited.elapsed(), 10000) << sent;
      QThread::msleep(1);
    }
  }
  ASSERT_TRUE(testing::PumpUntil([&] {
    return module_->Console()->document()->lastBlock().text() == QString::number(sent - 1);
  }));
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 1 + sent);
  for (int i = 0; i < sent; ++i) ASSERT_EQ(lines[i + 1], QString::number(i));

  module_->ListenBox()->click();
  EXPECT_EQ(Lines().last(), "UDP 777监听端口已关闭");
  EXPECT_EQ(module_->WaitingDatagrams(), 0u);
}

// A flood faster than the console shows: what waits never passes the listener's bound, the
// newest are kept and shown in order, and what was dropped is counted and said once when the
// flood is over.
TEST_F(LuaListener, AFloodBeyondTheBoundIsDroppedCountedAndSaidOnce) {
  module_->SetPrintPort(FreePort());
  module_->ListenBox()->click();
  ASSERT_TRUE(module_->ListenBox()->isChecked());
  testing::UdpPeer instrument;
  const PrintListener& listener = module_->Listener();
  // The UI thread only sends: nothing is shown until the flood is over.
  constexpr int kBeyond = 3000;
  const int total = static_cast<int>(PrintListener::kMaxWaitingDatagrams) + kBeyond;
  std::size_t most_waiting = 0;
  for (int sent = 0; sent < total;) {
    for (int i = 0; i < 100 && sent < total; ++i, ++sent) {
      const std::string line = std::to_string(sent) + "\r\n";
      instrument.SendTo("127.0.0.1", module_->PrintPort(),
                        std::vector<std::uint8_t>(line.begin(), line.end()));
    }
    // Paced by the reader, so that the kernel's buffer never fills and drops on its own.
    QElapsedTimer waited;
    waited.start();
    while (listener.Received() < static_cast<std::uint64_t>(sent)) {
      ASSERT_LT(waited.elapsed(), 10000) << sent;
      QThread::msleep(1);
    }
    most_waiting = std::max(most_waiting, listener.Waiting() + module_->WaitingDatagrams());
  }
  EXPECT_LE(most_waiting, PrintListener::kMaxWaitingDatagrams);
  EXPECT_EQ(listener.Dropped(), static_cast<std::uint64_t>(kBeyond));

  const QString said = QString::fromStdString(LuaPrintsDroppedText(kBeyond));
  ASSERT_TRUE(testing::PumpUntil([&] { return Lines().last() == said; }, 60000));
  const QStringList lines = Lines();
  EXPECT_EQ(lines.count(said), 1);
  ASSERT_EQ(lines.size(), 1 + static_cast<int>(PrintListener::kMaxWaitingDatagrams) + 1);
  for (int i = 0; i < static_cast<int>(PrintListener::kMaxWaitingDatagrams); ++i) {
    ASSERT_EQ(lines[i + 1], QString::number(kBeyond + i));
  }

  // A print after the flood is shown and nothing more is said of it.
  const std::string after = "after\r\n";
  instrument.SendTo("127.0.0.1", module_->PrintPort(),
                    std::vector<std::uint8_t>(after.begin(), after.end()));
  ASSERT_TRUE(testing::PumpUntil([&] { return Lines().last() == "after"; }));
  EXPECT_EQ(Lines().count(said), 1);
  EXPECT_EQ(listener.Dropped(), static_cast<std::uint64_t>(kBeyond));
}

// Long datagrams bound what waits by their bytes before their count: about 2 MB of the
// newest, whatever the number of datagrams (a few hundred of 4 KB here, far below the count).
TEST_F(LuaListener, LongDatagramsAreBoundByTheirBytes) {
  PrintListener listener;
  int error = 0;
  const std::uint16_t port = FreePort();
  ASSERT_TRUE(listener.Open(port, &error)) << error;
  testing::UdpPeer instrument;
  constexpr int kTotal = 1500;  // 6 MB of 4 KB datagrams
  for (int sent = 0; sent < kTotal;) {
    for (int i = 0; i < 50 && sent < kTotal; ++i, ++sent) {
      std::vector<std::uint8_t> datagram(4096, static_cast<std::uint8_t>('a' + sent % 26));
      const std::string number = std::to_string(sent);
      std::copy(number.begin(), number.end(), datagram.begin());
      instrument.SendTo("127.0.0.1", port, datagram);
    }
    QElapsedTimer waited;
    waited.start();
    while (listener.Received() < static_cast<std::uint64_t>(sent)) {
      ASSERT_LT(waited.elapsed(), 10000) << sent;
      QThread::msleep(1);
    }
  }
  const std::deque<QByteArray> kept = listener.TakeDatagrams();
  std::size_t bytes = 0;
  for (const QByteArray& datagram : kept) bytes += static_cast<std::size_t>(datagram.size());
  EXPECT_LE(bytes, std::size_t{2} << 20);
  EXPECT_GE(bytes, (std::size_t{2} << 20) - 4096);
  EXPECT_EQ(listener.Dropped(), kTotal - kept.size());
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(kept.back().startsWith(QByteArray::number(kTotal - 1)));  // the newest kept
  listener.Close();
}

}  // namespace
}  // namespace velmax
