// SPDX-License-Identifier: GPL-3.0-or-later
// The real windows against norvane-sim: a program with slot markers is downloaded, one of its
// functions runs from a slot, and what it prints comes back through the print listener.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "lua/lua_module.h"
#include "platform/codepage.h"
#include "shell/link_fixture.h"
#include "support/lua_driver.h"
#include "support/sim_process.h"

namespace velmax {
namespace {

class LuaEndToEnd : public testing::LinkedWindows {
 protected:
  LuaModule& Lua() { return form1_->Lua(); }
  bool ConsoleHas(const QString& line) {
    return Lua().Console()->toPlainText().split('\n').contains(line);
  }
};

TEST_F(LuaEndToEnd, DownloadedProgramRunsFromItsSlotAndItsPrintArrivesInTheConsole) {
  std::uint16_t print_port = 0;
  {
    testing::UdpPeer probe("0.0.0.0");
    print_port = probe.Port();
  }
  testing::SimProcess sim({"--print-port", std::to_string(print_port)});
  ASSERT_NE(sim.Port(), 0);
  WriteFile("app.ini", QString("[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n[Lua]\nPrintPort=%1\n")
                           .arg(print_port)
                           .toUtf8());
  // In the code page, as the instrument's own text: the file goes out byte for byte.
  WriteFile("greet.lua", ToCodePage("-- a program with two slot markers\n"
                                    "--F01=问候,greet('世界')\r\n"
                                    "--F04=计数,count(3)\n"
                                    "function greet(who) print('你好, ' .. who) end\n"
                                    "function count(n) for i = 1, n do print(i) end end\n"));
  CreateWindows(sim.Port());
  ASSERT_EQ(Lua().PrintPort(), print_port);

  Lua().ListenBox()->click();
  ASSERT_TRUE(Lua().ListenBox()->isChecked());
  ASSERT_TRUE(ConsoleHas("UDP 777监听端口已打开"));

  Lua().FileName()->setText(FilePath("greet.lua"));
  testing::LuaButtons(form1_).Download();
  ASSERT_TRUE(testing::PumpUntil([&] { return ConsoleHas("下载成功"); }, 20000));
  EXPECT_EQ(Lua().Note(1)->text(), "问候");
  EXPECT_EQ(Lua().Command(1)->text(), "greet('世界')");
  EXPECT_EQ(Lua().Note(4)->text(), "计数");
  EXPECT_EQ(Lua().Command(4)->text(), "count(3)");
  EXPECT_EQ(Lua().Command(2)->text(), "");

  // Sent as GB18030, printed back byte for byte, shown decoded.
  Lua().RunButton(1)->click();
  ASSERT_TRUE(testing::PumpUntil([&] { return ConsoleHas("你好, 世界"); }, 20000))
      << Lua().Console()->toPlainText().toStdString();
  testing::LuaButtons(form1_).ClearBeforeRunBox()->setChecked(false);
  Lua().RunButton(4)->click();
  ASSERT_TRUE(testing::PumpUntil(
      [&] { return Lua().Console()->toPlainText() == "你好, 世界\n1\n2\n3"; }, 20000))
      << Lua().Console()->toPlainText().toStdString();
}

}  // namespace
}  // namespace velmax
