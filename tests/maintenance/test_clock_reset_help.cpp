// SPDX-License-Identifier: GPL-3.0-or-later
// Clock synchronisation, processor reset, the help pages and the module's settings, through
// the real window against a loopback peer.
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "lua/lua_module.h"
#include "maintenance/maintenance_module.h"
#include "maintenance/network_search.h"
#include "platform/ini_file.h"
#include "tests/shell/link_fixture.h"

namespace velmax::testing {
namespace {

// Drives the maintenance actions through the real windows and checks both the frames a loopback
// UDP peer receives and the texts the user sees. A test opens the peer, passes its port to
// CreateWindows, triggers an action and picks the resulting frame out of the traffic with
// NextFrame. The peer then answers by hand or stays silent, and PumpUntil runs the event loop
// until the windows have caught up. Settings travel through app.ini, so that file has to be
// written before CreateWindows.
class MaintenanceWindow : public LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
  }
  // Empty parts are dropped, so last() is the last line with text even when the console ends in a
  // newline.
  QStringList LuaLines() const {
    return form1_->Lua().Console()->toPlainText().split('\n', Qt::SkipEmptyParts);
  }
  // The next datagram that is not one of the start-up posts.
  std::optional<Datagram> NextFrame(UdpPeer& peer, std::uint8_t function, std::uint16_t reg) {
    // The loop ends when the wanted frame arrives or NextDatagram comes back empty. The wanted
    // frame is returned unanswered, so the test decides whether it gets a reply.
    for (;;) {
      std::optional<Datagram> got = NextDatagram(peer);
      if (!got) return got;
      // Four bytes are needed before the register can be read: it sits big-endian in bytes 2 and
      // 3, so 01 80 is 0x0180.
      if (got->bytes.size() >= 4 && got->bytes[1] == function &&
          ReadU16BE(got->bytes.data() + 2) == reg) {
        return got;
      }
      // Anything else is acknowledged so the engine moves on.
      if (got->bytes.size() >= 8) {
        // The acknowledgement of a 10H write repeats the first six bytes (address, function,
        // register, count) under a new CRC.
        peer.Reply(*got, WithCrc({got->bytes.begin(), got->bytes.begin() + 6}));
      }
    }
  }
};

TEST_F(MaintenanceWindow, ClockFramesOfTheClickTimeAndTheConfirmation) {
  UdpPeer peer;
  CreateWindows(peer.Port());
  struct Case {
    QDateTime at;
    std::vector<std::uint8_t> frame;
  };
  // Six words follow the byte count 0C: year, month, day, hour, minute, second. 2024 is 07E8 and
  // day 17 is 0011. The 999 ms of the first case are cut off, not rounded, so its seconds stay
  // 0007.
  const Case cases[] = {
      {QDateTime(QDate(2024, 5, 17), QTime(9, 5, 7, 999)),
       {0x01, 0x10, 0x01, 0x80, 0x00, 0x06, 0x0C, 0x07, 0xE8, 0x00, 0x05,
        0x00, 0x11, 0x00, 0x09, 0x00, 0x05, 0x00, 0x07, 0x01, 0x1C}},
      {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)),
       WithCrc({0x01, 0x10, 0x01, 0x80, 0x00, 0x06, 0x0C, 0x07, 0xEA, 0x00, 0x0C, 0x00, 0x1F, 0x00,
                0x17, 0x00, 0x3B, 0x00, 0x3B})},
  };
  // The console is not cleared between the cases, so the second confirmation shows only as a count
  // of two; waiting for the text alone would be satisfied by the first.
  int confirmations = 0;
  QLabel* result = form1_->Maintenance().ClockResultLabel();
  EXPECT_EQ(result, MaintenanceTab().ClockResultLabel());
  for (const Case& c : cases) {
    form1_->Maintenance().SetLocalTimeSource([at = c.at] { return at; });
    MaintenanceTab().SetClock();
    EXPECT_EQ(LuaLines().last(), "同步时钟");
    // The result shows beside the button that was pressed, on the system tab, as well.
    EXPECT_EQ(result->text(), "同步时钟");
    const std::optional<Datagram> got = NextFrame(peer, 0x10, 0x0180);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, c.frame);
    peer.Reply(*got, WithCrc({0x01, 0x10, 0x01, 0x80, 0x00, 0x06}));
    ++confirmations;
    ASSERT_TRUE(PumpUntil([&] { return LuaLines().count("写寄存器成功") == confirmations; }));
    EXPECT_EQ(LuaLines().last(), "写寄存器成功");
    // The label is awaited on its own, so the test does not depend on it changing together with
    // the console line.
    ASSERT_TRUE(PumpUntil([&] { return result->text() == "写寄存器成功"; }));
    EXPECT_EQ(result->accessibleName(), "同步时钟结果 写寄存器成功");
  }
}

TEST_F(MaintenanceWindow, TheLuaTabsClockButtonIsTheSameHandler) {
  UdpPeer peer;
  CreateWindows(peer.Port());
  const QDateTime at(QDate(2024, 5, 17), QTime(9, 5, 7));
  form1_->Maintenance().SetLocalTimeSource([at] { return at; });
  form1_->Lua().ClockButton()->click();
  EXPECT_EQ(LuaLines().last(), "同步时钟");
  const std::optional<Datagram> got = NextFrame(peer, 0x10, 0x0180);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->bytes, (std::vector<std::uint8_t>{0x01, 0x10, 0x01, 0x80, 0x00, 0x06, 0x0C,
                                                   0x07, 0xE8, 0x00, 0x05, 0x00, 0x11, 0x00,
                                                   0x09, 0x00, 0x05, 0x00, 0x07, 0x01, 0x1C}));
}

TEST_F(MaintenanceWindow, AClockWriteThatTimesOutConfirmsNoLaterWrite) {
  UdpPeer peer;
  CreateWindows(peer.Port());
  MaintenanceTab().SetClock();
  ASSERT_TRUE(NextFrame(peer, 0x10, 0x0180).has_value());  // never answered
  // Step 0 with nothing posted means the unanswered clock write has been given up and the next
  // write starts from an idle link.
  ASSERT_TRUE(PumpUntil(
      [&] { return form1_->Commands().CommStep() == 0 && !form1_->Commands().CommandPosted(); }));
  // An unrelated posted 10H write, acknowledged.
  const std::uint16_t words[2] = {0x0102, 0x0304};
  // This write uses the same function code as the clock write and differs in register and count. A
  // clock confirmation still pending by mistake could therefore take its acknowledgement for its
  // own.
  form1_->Commands().PostWrite10H(0x0100, 2, words);
  const std::optional<Datagram> got = NextFrame(peer, 0x10, 0x0100);
  ASSERT_TRUE(got.has_value());
  peer.Reply(*got, WithCrc({0x01, 0x10, 0x01, 0x00, 0x00, 0x02}));
  ASSERT_TRUE(PumpUntil(
      [&] { return form1_->Commands().CommStep() == 0 && !form1_->Commands().CommandPosted(); }));
  // The Lua lines queued until then are all shown.
  ASSERT_TRUE(PumpUntil([&] { return form_tcp_->WaitingEffects() == 0; }));
  EXPECT_EQ(LuaLines().count("写寄存器成功"), 0) << LuaLines().join(" | ").toStdString();
  EXPECT_EQ(LuaLines().last(), "同步时钟");
}

TEST_F(MaintenanceWindow, ResetFrameWhateverTheLink) {
  UdpPeer peer;
  CreateWindows(peer.Port());
  MaintenanceTab().ResetCpu();
  const std::optional<Datagram> got = NextFrame(peer, 0x06, 0xFF7F);
  ASSERT_TRUE(got.has_value());
  // Function 06H carries the value itself, here 0001, where a 10H write has its register count, so
  // the whole frame is eight bytes with the CRC.
  EXPECT_EQ(got->bytes,
            (std::vector<std::uint8_t>{0x01, 0x06, 0xFF, 0x7F, 0x00, 0x01, 0x49, 0xC6}));
}

TEST_F(MaintenanceWindow, HelpPagesAndBroadcastAddressAreSettings) {
  UdpPeer peer;
  CreateWindows(peer.Port());
  Window().ManualAction()->trigger();
  Window().SourceAction()->trigger();
  EXPECT_EQ(dialogs_.urls, (QStringList{DefaultManualUrl(), DefaultSourceUrl()}));
  // The fixture's link broadcasts on loopback; with no setting the box shows that.
  EXPECT_EQ(form1_->Maintenance().Search().BroadcastAddress(), "127.255.255.255");
  form1_->Maintenance().Search().BroadcastBox()->setEditText("127.0.255.255");
  // No search is started after the edit, so closing the window is what has to bring the new
  // address into the file.
  form1_->close();
  IniFile saved(FilePath("app.ini"));
  saved.Load();
  EXPECT_EQ(saved.ReadString("Main", "BroadcastAddr", ""), "127.0.255.255");
  EXPECT_FALSE(saved.HasKey("Help", "ManualUrl")) << "defaults stay out of the file";
  // The first program is destroyed before the file is replaced, and the windows created next start
  // from the new settings.
  program_.reset();

  dialogs_.urls.clear();
  WriteFile("app.ini",
            "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\nBroadcastAddr=127.1.255.255\n"
            "[Help]\nManualUrl=file:///usr/share/doc/velmax/manual.html\n"
            "SourceUrl=https://example.org/velmax\n");
  CreateWindows(peer.Port());
  Window().ManualAction()->trigger();
  Window().SourceAction()->trigger();
  EXPECT_EQ(dialogs_.urls, (QStringList{"file:///usr/share/doc/velmax/manual.html",
                                        "https://example.org/velmax"}));
  EXPECT_EQ(form1_->Maintenance().Search().BroadcastAddress(), "127.1.255.255");
  // The address has to reach the link's session as well as the search box, here without a search
  // having been started.
  EXPECT_EQ(form_tcp_->Session().BroadcastAddress(), "127.1.255.255");
  form1_->close();
  // Settings that differ from the defaults must still be in the file after a close, unlike the
  // default manual address above.
  IniFile kept(FilePath("app.ini"));
  kept.Load();
  EXPECT_EQ(kept.ReadString("Help", "SourceUrl", ""), "https://example.org/velmax");
  EXPECT_EQ(kept.ReadString("Main", "BroadcastAddr", ""), "127.1.255.255");
}

}  // namespace
}  // namespace velmax::testing
