// SPDX-License-Identifier: GPL-3.0-or-later
// The Lua tab over the real link, with a UDP peer on 127.0.0.1 as the instrument: the 65H
// frames of the slots and editors, the 2032-byte limit, and the program download in blocks.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "link/modbus_frames.h"
#include "lua/lua_module.h"
#include "platform/codepage.h"
#include "shell/link_fixture.h"
#include "support/lua_driver.h"

namespace velmax {
namespace {

using testing::Hex;
using testing::WithCrc;

class LuaTab : public testing::LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
    CreateWindows(peer_.Port());
    // The start-up's range write, echoed.
    auto first = NextDatagram(peer_);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->bytes, WithCrc(Hex("01 06 02 03 00 00")));
    peer_.Reply(*first, first->bytes);
  }
  LuaModule& Lua() { return form1_->Lua(); }
  testing::LuaDriver Buttons() const { return testing::LuaDriver(form1_); }
  // The next frame, acknowledged as the instrument does (01 <function> 00 CRC).
  std::vector<std::uint8_t> Acknowledged() {
    auto datagram = NextDatagram(peer_);
    if (!datagram) return {};
    if (datagram->bytes.size() >= 2) {
      peer_.Reply(*datagram, WithCrc({0x01, datagram->bytes[1], 0x00}));
    }
    return datagram->bytes;
  }
  bool ConsoleHas(const QString& line) {
    return Lua().Console()->toPlainText().split('\n').contains(line);
  }
  QString WriteProgram(const QByteArray& bytes) {
    WriteFile("program.lua", bytes);
    return FilePath("program.lua");
  }

  testing::UdpPeer peer_;
};

TEST_F(LuaTab, SlotsAndEditorsSendTheirTextAtOnceIn65HFrames) {
  Lua().Command(1)->setText("test_gpio()");
  Lua().RunButton(1)->click();
  EXPECT_EQ(Acknowledged(), Hex("01 65 00 00 74 65 73 74 5F 67 70 69 6F 28 29 00 A6 1F"));

  Lua().Command(16)->setText("");
  Lua().RunButton(16)->click();
  EXPECT_EQ(Acknowledged(), Hex("01 65 00 00 00 07 0C"));

  Lua().Command(7)->setText(QString("print('%1')").arg(QString(291, 'x')));
  Lua().RunButton(7)->click();
  const auto long_frame = Acknowledged();
  ASSERT_EQ(long_frame.size(), 307u);
  EXPECT_EQ(long_frame[2], 0x01);  // 300 = 01 2C: bits 8-15, then bits 16-23
  EXPECT_EQ(long_frame[3], 0x00);

  // Editor lines are joined by CR LF; Chinese characters count two bytes each.
  Lua().Script(2)->setPlainText("print('你好')\nprint(2)");
  Buttons().RunScript(2);
  const QByteArray text = ToCodePage("print('你好')\r\nprint(2)");
  std::vector<std::uint8_t> expected = {0x01, 0x65, 0x00, 0x00};
  expected.insert(expected.end(), text.begin(), text.end());
  expected.push_back(0x00);
  EXPECT_EQ(Acknowledged(), WithCrc(expected));
}

// Prints come back through the listener only: with its box unticked (as at start) the first
// command says so, and only the first.
TEST_F(LuaTab, ACommandWhileTheListenerIsClosedSaysSoOnce) {
  Buttons().ClearBeforeRunBox()->setChecked(false);
  Lua().Command(1)->setText("print(1)");
  for (int run = 0; run < 2; ++run) {
    Lua().RunButton(1)->click();
    EXPECT_FALSE(Acknowledged().empty());
  }
  const QStringList lines = Lua().Console()->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 1) << Lua().Console()->toPlainText().toStdString();
  EXPECT_TRUE(lines[0].startsWith("UDP 监听端口未打开")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains("打开 UDP 监听端口")) << lines[0].toStdString();
}

TEST_F(LuaTab, TextOver2032BytesIsRefusedWithAConsoleLineAndClearFollowsItsTick) {
  auto* clear = Buttons().ClearBeforeRunBox();
  ASSERT_TRUE(clear->isChecked());
  Lua().AddLine("earlier");
  Lua().Script(1)->setPlainText(QString(2033, 'a'));
  Buttons().RunScript(1);
  EXPECT_EQ(Lua().Console()->toPlainText(), "Lua文本共2033字节，超过2032字节的上限，未发送");

  clear->setChecked(false);
  Lua().Command(2)->setText("x()");
  Lua().RunButton(2)->click();
  // The refused text never went out: the next frame is this one.
  EXPECT_EQ(Acknowledged(), WithCrc(Hex("01 65 00 00 78 28 29 00")));
  EXPECT_TRUE(ConsoleHas("Lua文本共2033字节，超过2032字节的上限，未发送"));

  clear->setChecked(true);
  Lua().Script(1)->setPlainText(QString(2032, 'a'));
  Buttons().RunScript(1);
  EXPECT_EQ(Acknowledged().size(), 2032u + 7u);
  EXPECT_EQ(Lua().Console()->toPlainText(), "");
}

TEST_F(LuaTab, ProgramOfTheFullSizeGoesOutIn32BlocksAndFillsTheSlots) {
  QByteArray program = "--F02=第二,two()\r\n--F15=fifteen,f(15)\n";
  program += QByteArray(32768 - program.size(), '-');
  dialogs_.next_file_name = WriteProgram(program);
  Buttons().OpenFile();
  EXPECT_EQ(dialogs_.file_filters, QStringList{"*.lua"});
  EXPECT_EQ(Lua().FileName()->text(), FilePath("program.lua"));
  Lua().Note(1)->setText("old");
  Buttons().Download();
  for (std::uint32_t block = 0; block < 32; ++block) {
    SCOPED_TRACE(block);
    const auto frame = Acknowledged();
    ASSERT_EQ(frame.size(), 16u + 1024u);
    EXPECT_EQ(ReadU32BE(frame.data() + 2), 32768u);
    EXPECT_EQ(ReadU32BE(frame.data() + 6), block * 1024);
    EXPECT_EQ(ReadU32BE(frame.data() + 10), 1024u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(frame.data() + 14), 1024),
              program.mid(static_cast<int>(block * 1024), 1024));
  }
  EXPECT_TRUE(testing::PumpUntil([&] { return ConsoleHas("下载成功"); }));
  EXPECT_EQ(Lua().Note(1)->text(), "");
  EXPECT_EQ(Lua().Note(2)->text(), "第二");
  EXPECT_EQ(Lua().Command(2)->text(), "two()");
  EXPECT_EQ(Lua().Note(15)->text(), "fifteen");
  EXPECT_EQ(Lua().Command(15)->text(), "f(15)");
}

TEST_F(LuaTab, OversizedMissingAndEmptyFiles) {
  // 32769 bytes: refused by both buttons, the path and the slots stay, nothing is sent.
  Lua().FileName()->setText("");
  dialogs_.next_file_name = WriteProgram(QByteArray(32769, '-') + "--F01=a,b()");
  Buttons().OpenFile();
  EXPECT_EQ(dialogs_.messages, QStringList{"文件过大(>32K)"});
  EXPECT_EQ(Lua().FileName()->text(), "");
  Lua().FileName()->setText(FilePath("program.lua"));
  Lua().Command(1)->setText("kept()");
  Buttons().Download();
  EXPECT_EQ(dialogs_.messages, (QStringList{"文件过大(>32K)", "文件过大(>32K)"}));
  EXPECT_EQ(Lua().Command(1)->text(), "kept()");

  // A file that is not there.
  Lua().FileName()->setText(FilePath("missing.lua"));
  Buttons().Download();
  EXPECT_EQ(dialogs_.messages.last(), "文件打开失败");
  // A folder, chosen or typed: refused with its reason.
  const QString folder = QFileInfo(FilePath("missing.lua")).absolutePath();
  Lua().FileName()->setText(folder);
  Buttons().Download();
  EXPECT_TRUE(dialogs_.messages.last().startsWith("文件打开失败：" + folder + "：是文件夹"))
      << dialogs_.messages.last().toStdString();
  dialogs_.next_file_name = folder;
  Buttons().OpenFile();
  EXPECT_TRUE(dialogs_.messages.last().contains("是文件夹"));

  // An empty file: one block of length 0, and every slot emptied.
  Lua().FileName()->setText(WriteProgram(""));
  Buttons().Download();
  EXPECT_EQ(Acknowledged(), WithCrc(Hex("01 64 00 00 00 00 00 00 00 00 00 00 00 00")));
  EXPECT_TRUE(testing::PumpUntil([&] { return ConsoleHas("下载成功"); }));
  EXPECT_EQ(Lua().Command(1)->text(), "");
}

TEST_F(LuaTab, MissingAcknowledgementEndsTheDownload) {
  Lua().FileName()->setText(WriteProgram(QByteArray(2500, 'p')));
  Buttons().Download();
  const auto first = Acknowledged();
  ASSERT_EQ(first.size(), 16u + 1024u);
  auto second = NextDatagram(peer_);  // not acknowledged
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(ReadU32BE(second->bytes.data() + 6), 1024u);

  EXPECT_TRUE(testing::PumpUntil([&] { return ConsoleHas("通信超时，下载失败"); }));
  EXPECT_FALSE(ConsoleHas("下载成功"));

  // The engine is idle again: a new download starts at offset 0.
  Buttons().Download();
  const auto again = Acknowledged();
  ASSERT_EQ(again.size(), 16u + 1024u);
  EXPECT_EQ(ReadU32BE(again.data() + 6), 0u);
}

}  // namespace
}  // namespace velmax
