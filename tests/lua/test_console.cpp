// SPDX-License-Identifier: GPL-3.0-or-later
// The print console: datagram sequences through PrintLineState into MemoLuaOut, "清屏", and
// the slot markers read from program files, the refused second download and the accessible
// names of the tab.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>
#include <memory>

#include "lua/lua_module.h"
#include "lua/slot_markers.h"
#include "platform/codepage.h"
#include "shell/engine_bridge.h"
#include "shell/shell_fixture.h"
#include "support/fake_engine_commands.h"
#include "support/lua_driver.h"

namespace velmax {
namespace {

// Runs a LuaModule on a bare tab, without the main window. The fixture deletes the tab and never
// module_, so module_ must not be used once its tab is gone.
class LuaConsole : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Recreate();
  }
  // Gives an empty console and a fresh line state on the same link and dialogs. Assigning tab_
  // destroys the old tab, so module_ has to be replaced right after it.
  void Recreate() {
    tab_ = std::make_unique<QWidget>();
    module_ = new LuaModule(Link().Commands(), dialogs_, tab_.get());
  }
  // The tab goes first, because the module on it was built with the link's commands and the
  // dialogs of the base fixture.
  void TearDown() override {
    tab_.reset();
    ShellTest::TearDown();
  }
  // toPlainText puts a newline between lines and none after the last, so a closed last line looks
  // the same as an open one; the tests check the line state separately.
  QString ConsoleText() const { return module_->Console()->toPlainText(); }

  std::unique_ptr<QWidget> tab_;
  LuaModule* module_ = nullptr;
};

// Without a length the text ends at its first 00; with one, a 00 inside is kept, as the "text ends
// at 00" case needs.
QByteArray Bytes(const char* text, int n = -1) {
  return n < 0 ? QByteArray(text) : QByteArray(text, n);
}

TEST_F(LuaConsole, DatagramSequencesFollowThePrintLineRules) {
  // The console text is the whole content after all datagrams, and the state is the one the last
  // of them leaves.
  struct Case {
    const char* name;
    std::vector<QByteArray> datagrams;
    QString console;
    PrintLineState::Value state;
  };
  const QByteArray nihao = ToCodePage("你好");
  // What a datagram does depends on how the one before ended. After "abc\r" a leading LF belongs
  // to that CR and adds nothing, while after "abc\r\n" a lone LF makes an empty line. Of 5000
  // bytes the first 4096 are shown, the other 904 are dropped and the line stays open.
  const Case cases[] = {
      {"open line continues", {"abc", "def\r\n"}, "abcdef", PrintLineState::kLineClosed},
      {"CR LF alone is an empty line", {"abc\r\n", "\r\n"}, "abc\n", PrintLineState::kLineClosed},
      {"CR LF closes, the rest stays open",
       {"abc", "\r\ndef", "ghi"},
       "abc\ndefghi",
       PrintLineState::kLineOpen},
      {"LF completes a CR", {"abc\r", "\ndef\r\n"}, "abc\ndef", PrintLineState::kLineClosed},
      {"CR then other text is a new line", {"abc\r", "def"}, "abc\ndef", PrintLineState::kLineOpen},
      {"CR alone closes an open line", {"abc", "\r", "\nx"}, "abc\nx", PrintLineState::kLineOpen},
      {"empty datagrams change nothing", {"abc", "", "d"}, "abcd", PrintLineState::kLineOpen},
      {"text ends at 00", {Bytes("a\0b\r\n", 5)}, "a", PrintLineState::kLineClosed},
      {"a lone LF is an empty line",
       {"abc\r\n", "\n", "d\r\n"},
       "abc\n\nd",
       PrintLineState::kLineClosed},
      {"code page text", {nihao + "\r\n", nihao}, "你好\n你好", PrintLineState::kLineOpen},
      {"cut after 4096 bytes",
       {QByteArray(5000, 'x')},
       QString(4096, 'x'),
       PrintLineState::kLineOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recreate();
    for (const QByteArray& datagram : c.datagrams) module_->IdUDPServer1UDPRead(datagram);
    EXPECT_EQ(ConsoleText(), c.console);
    // One batch gives the same console as datagram by datagram.
    Recreate();
    module_->ShowDatagrams(c.datagrams);
    EXPECT_EQ(ConsoleText(), c.console);
    // The same datagrams go through a state object of their own, as the console text cannot tell
    // an open line from a closed one.
    PrintLineState state;
    for (const QByteArray& datagram : c.datagrams) state.Take(datagram);
    EXPECT_EQ(state.State(), c.state);
  }
}

// Whether a line is open is kept apart from the text: neither AddLine nor clearing changes it, so
// the next print is joined to whatever line is last then.
TEST_F(LuaConsole, ClearEmptiesTheConsoleButKeepsTheLineState) {
  module_->IdUDPServer1UDPRead("abc");
  module_->AddLine("下载成功");
  module_->IdUDPServer1UDPRead("def");
  EXPECT_EQ(ConsoleText(), "abc\n下载成功def");  // an open line continues whatever line is last
  testing::LuaButtons(tab_.get()).ClearConsole();
  EXPECT_EQ(ConsoleText(), "");
  module_->IdUDPServer1UDPRead("ghi\r\n");  // still open: the first line of the console
  module_->IdUDPServer1UDPRead("jkl\r\n");
  EXPECT_EQ(ConsoleText(), "ghi\njkl");
}

TEST_F(LuaConsole, ConsoleKeepsTheNewestLinesAndWrapsOnlyWhenTicked) {
  std::vector<QByteArray> flood;
  // Numbers run from 0 to kConsoleLines + 49, 50 lines more than the console keeps, all in one
  // batch.
  for (int i = 0; i < LuaModule::kConsoleLines + 50; ++i)
    flood.push_back(QByteArray::number(i) + "\r\n");
  module_->ShowDatagrams(flood);
  EXPECT_EQ(module_->Console()->document()->blockCount(), LuaModule::kConsoleLines);
  // The last block holds the last number, so a closing CR LF must not leave an empty block behind
  // it.
  EXPECT_EQ(module_->Console()->document()->lastBlock().text(),
            QString::number(LuaModule::kConsoleLines + 49));
  module_->WordWrap()->setChecked(false);
  EXPECT_EQ(module_->Console()->lineWrapMode(), QPlainTextEdit::NoWrap);
  module_->WordWrap()->setChecked(true);
  EXPECT_EQ(module_->Console()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST_F(LuaConsole, EveryControlOfTheTabHasAnAccessibleName) {
  int controls = 0;
  for (QWidget* w : tab_->findChildren<QWidget*>()) {
    // inherits also matches derived classes, so push buttons and check boxes both count as
    // QAbstractButton.
    if (!w->inherits("QAbstractButton") && !w->inherits("QLineEdit") &&
        !w->inherits("QPlainTextEdit")) {
      continue;
    }
    ++controls;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
  }
  // The exact count makes a control added to or lost from the tab show up here; a new one needs
  // its accessible name and a change of this sum.
  EXPECT_EQ(controls,
            3 * kLuaSlots + 13);  // the slots, and the file, clock, editor and console controls
  // Slot numbers are padded to two digits in the names, as they are in the file markers.
  EXPECT_EQ(module_->Note(3)->accessibleName(), "注释03");
  EXPECT_EQ(module_->Command(12)->accessibleName(), "Lua程序12");
  EXPECT_EQ(module_->FileName()->accessibleName(), "Lua文件路径");
}

TEST_F(LuaConsole, DownloadIsRefusedWhileTheEngineRunsOneAndPostedOtherwise) {
  // Declared before the tab and so destroyed after it, which keeps the commands alive as long as
  // the tab that the module was given.
  testing::FakeEngineCommands engine;
  QWidget tab;
  auto* lua = new LuaModule(engine, dialogs_, &tab);
  WriteFile("p.lua", "--F01=a,b()\n");
  lua->FileName()->setText(FilePath("p.lua"));
  lua->Command(1)->setText("kept()");
  // Each of these steps has to refuse the download, before the file is read and before anything is
  // posted; step 0 below lets it through.
  for (int step : {300, 301, 302, 303}) {
    SCOPED_TRACE(step);
    engine.comm_step = step;
    lua->Button34Click();
    EXPECT_TRUE(engine.posts.empty());
    EXPECT_EQ(lua->Command(1)->text(), "kept()");  // the file was not even read
    EXPECT_EQ(lua->Console()->document()->lastBlock().text(),
              "Lua程序正在下载，请等这次下载结束后再试");
  }
  engine.comm_step = 0;
  lua->Button34Click();
  ASSERT_EQ(engine.posts.size(), 1u);
  EXPECT_EQ(engine.posts[0].kind, testing::RecordedCommand::Kind::kLuaDownload);
  const std::string file = "--F01=a,b()\n";
  // The post carries the file's bytes as they are, marker line included; reading the markers fills
  // the slots and takes nothing out of the program.
  EXPECT_EQ(engine.posts[0].bytes, std::vector<std::uint8_t>(file.begin(), file.end()));
  EXPECT_EQ(lua->Command(1)->text(), "b()");
}

TEST(LuaSlotMarkers, MarkersFillTheirSlots) {
  struct Case {
    const char* name;
    QByteArray file;
    int slot;
    QString note;
    QString command;
  };
  // 126 bytes and the comma make 127 of the 128 read after "=", which leaves room for just the "a"
  // of "abcdef".
  const QByteArray long_note(126, 'n');
  // The first comma parts note from command, so "run(1, 2)" keeps its own; without one the rest of
  // the line is the note. Of two markers for a slot the first counts. The limit is in bytes, yet
  // no character is split: after 127 bytes "测" would end at byte 130 in UTF-8 or 129 in GB18030,
  // so it is left out whole.
  const Case cases[] = {
      {"plain", "--F03=测试SWD接口,test_swd()\n", 3, "测试SWD接口", "test_swd()"},
      {"first of two", "--F01=a,first()\n--F01=b,second()\n", 1, "a", "first()"},
      {"CR LF", "--F02=n,cmd()\r\nnext line", 2, "n", "cmd()"},
      {"inside a line", "x = 1 --F16=mid,run(1, 2)", 16, "mid", "run(1, 2)"},
      {"none", "print(1)\n", 4, "", ""},
      {"no comma", "--F09=just a note\n--F10=a,b()", 9, "just a note", ""},
      {"slot 10 after the no-comma line", "--F09=just a note\n--F10=a,b()", 10, "a", "b()"},
      {"GB18030 file", ToCodePage("--F05=测试,go()\n"), 5, "测试", "go()"},
      {"cut at 128 bytes", "--F06=" + long_note + ",abcdef\n", 6, QString(long_note), "a"},
      {"cut before a UTF-8 character", "--F07=" + QByteArray(127, 'n') + "测", 7, QString(127, 'n'),
       ""},
      {"cut before a GB18030 character", "--F08=" + QByteArray(127, 'n') + ToCodePage("测"), 8,
       QString(127, 'n'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto slots_read = ReadSlotMarkers(c.file);
    // Slots count from 1 and the array from 0, so slot 16 is at index 15.
    EXPECT_EQ(slots_read[static_cast<std::size_t>(c.slot - 1)].note, c.note);
    EXPECT_EQ(slots_read[static_cast<std::size_t>(c.slot - 1)].command, c.command);
  }
  // Every slot without its marker is empty.
  const auto only_three = ReadSlotMarkers("--F03=x,y()\n");
  // Slots without a marker come back empty rather than being left out, which is how a download
  // also clears the texts of an earlier program.
  for (int n = 1; n <= kLuaSlots; ++n) {
    if (n == 3) continue;
    EXPECT_TRUE(only_three[static_cast<std::size_t>(n - 1)].note.isEmpty()) << n;
    EXPECT_TRUE(only_three[static_cast<std::size_t>(n - 1)].command.isEmpty()) << n;
  }
}

}  // namespace
}  // namespace velmax
