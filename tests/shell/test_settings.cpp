// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's settings: app.ini and the two script files read at creation and written
// at close, with the defaults, the fallbacks and the bad files.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>
#include <random>

#include "lua/lua_module.h"
#include "shell/codepage.h"
#include "shell/ini_file.h"
#include "shell/main_window.h"
#include "shell/system_tab.h"
#include "shell_fixture.h"
#include "support/fake_engine_commands.h"

namespace velmax {
namespace {

class ShellSettings : public testing::ShellTest {
 protected:
  std::unique_ptr<TForm1> Start() {
    Form1Options options;
    options.folders.preferred = Folder();
    options.folders.fallback = Folder() + "/fallback";
    return StartWith(options);
  }
  std::unique_ptr<TForm1> StartWith(const Form1Options& options) {
    auto form = std::make_unique<TForm1>(Link(), dialogs_, options);
    return form;
  }
  IniFile Saved(const QString& folder) {
    IniFile ini(folder + "/app.ini");
    ini.Load();
    return ini;
  }
};

TEST_F(ShellSettings, FirstRunGivesEveryDefaultAndCloseWritesThem) {
  auto form = Start();
  LuaModule& lua = form->Lua();
  EXPECT_EQ(form->System().CommPort()->currentText(), "2-USB");
  EXPECT_EQ(form->System().InstrumentAddress()->text(), "192.168.1.211");
  EXPECT_EQ(form->System().ScanPort()->text(), "30010");
  EXPECT_EQ(form->IniParam().SerialPortNo, 1);
  EXPECT_EQ(form->IniParam().UDPPort, 30010);
  const char* defaults[] = {"test_gpio()",  "test_ledout()", "test_swd()",   "test_analog()",
                            "test_func5()", "test_func6()",  "test_func7()", "test_func8()"};
  for (int n = 1; n <= 16; ++n) {
    const QString expected = n <= 8 ? defaults[n - 1] : "";
    EXPECT_EQ(lua.Command(n)->text(), expected) << n;
    EXPECT_EQ(lua.Note(n)->text(), expected) << n;
  }
  EXPECT_EQ(lua.Script(1)->toPlainText(), "");
  EXPECT_EQ(lua.Script(2)->toPlainText(), "");
  EXPECT_EQ(lua.FileName()->text(), "");
  EXPECT_TRUE(lua.WordWrap()->isChecked());
  EXPECT_EQ(lua.Console()->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  form->close();
  IniFile ini = Saved(Folder());
  EXPECT_EQ(ini.ReadString("Main", "CommInterface", ""), "2");
  EXPECT_EQ(ini.ReadString("Main", "IPAddr", ""), "192.168.1.211");
  EXPECT_EQ(ini.ReadString("Main", "UDPPort", ""), "30010");
  EXPECT_EQ(ini.ReadString("Main", "SerialPortNo", ""), "1");
  EXPECT_TRUE(ini.HasKey("Lua", "FileName1"));
  EXPECT_EQ(ini.ReadString("Lua", "LuaCmd8", ""), "test_func8()");
  EXPECT_EQ(ini.ReadString("Lua", "LuaNote1", ""), "test_gpio()");
  EXPECT_TRUE(ini.HasKey("Lua", "LuaCmd16"));
  EXPECT_TRUE(ini.HasKey("Lua", "LuaNote16"));
  EXPECT_TRUE(ini.HasKey("Lua", "LuaUser1"));
  EXPECT_TRUE(ini.HasKey("Lua", "LuaUser2"));
  EXPECT_EQ(ini.ReadString("Lua", "Wordwrap", ""), "1");
  EXPECT_TRUE(QFile::exists(FilePath("LuaUser1.lua")));
  EXPECT_TRUE(QFile::exists(FilePath("LuaUser2.lua")));
}

TEST_F(ShellSettings, InterfaceOutsideItsRangeStartsOnUsbAndTypedTextStoresMinusOne) {
  for (const char* stored : {"7", "-1"}) {
    SCOPED_TRACE(stored);
    WriteFile("app.ini", QByteArray("[Main]\nCommInterface=") + stored + "\nUDPPort=4242\n");
    auto form = Start();
    EXPECT_EQ(form->System().CommPort()->currentIndex(), 2);
    EXPECT_EQ(form->Inputs().CommPortIndex(), 2);
    form->System().ScanPort()->setText("5555");  // not what UDPPort keeps
    form->close();
    EXPECT_EQ(Saved(Folder()).ReadString("Main", "CommInterface", ""), "2");
    EXPECT_EQ(Saved(Folder()).ReadString("Main", "UDPPort", ""), "4242");
  }
  {
    auto form = Start();
    form->System().CommPort()->setEditText("my own text");
    EXPECT_EQ(form->Inputs().CommPortIndex(), -1);
    form->close();
  }
  EXPECT_EQ(Saved(Folder()).ReadString("Main", "CommInterface", ""), "-1");
  auto again = Start();
  EXPECT_EQ(again->System().CommPort()->currentText(), "2-USB");
  again->System().CommPort()->setCurrentIndex(0);
  again->close();
  EXPECT_EQ(Saved(Folder()).ReadString("Main", "CommInterface", ""), "0");
}

TEST_F(ShellSettings, ScriptFilesWinOverAppIniAndMultiLineTextComesBackWhole) {
  const QString script = "function f()\n  print(\"你好\")\nend\n\n-- a\\n b";
  {
    WriteFile("app.ini", "[Lua]\nLuaUser1=only this\nLuaUser2=two\\nlines\n");
    auto form = Start();
    EXPECT_EQ(form->Lua().Script(1)->toPlainText(), "only this");
    EXPECT_EQ(form->Lua().Script(2)->toPlainText(), "two\nlines");
    form->Lua().Script(1)->setPlainText(script);
    form->close();
  }
  EXPECT_EQ(ReadFile("LuaUser1.lua"), script.toUtf8() + "\n");
  {
    // Whatever app.ini now holds under LuaUser1, the script file restores the editor.
    IniFile ini = Saved(Folder());
    ini.WriteString("Lua", "LuaUser1", "stale");
    ini.Save();
    auto form = Start();
    EXPECT_EQ(form->Lua().Script(1)->toPlainText(), script);
    EXPECT_EQ(form->Lua().Script(2)->toPlainText(), "two\nlines");
  }
  // Without the script files, app.ini alone brings the whole text back.
  QFile::remove(FilePath("LuaUser1.lua"));
  QFile::remove(FilePath("LuaUser2.lua"));
  {
    auto form = Start();
    form->Lua().Script(1)->setPlainText(script);
    form->close();
  }
  QFile::remove(FilePath("LuaUser1.lua"));
  auto form = Start();
  EXPECT_EQ(form->Lua().Script(1)->toPlainText(), script);
}

TEST_F(ShellSettings, WordWrapZeroUnticksTheBoxAndTheConsoleDoesNotWrap) {
  WriteFile("app.ini", "[Lua]\nWordwrap=0\n");
  auto form = Start();
  EXPECT_FALSE(form->Lua().WordWrap()->isChecked());
  QPlainTextEdit* console = form->Lua().Console();
  EXPECT_EQ(console->lineWrapMode(), QPlainTextEdit::NoWrap);
  form->Lua().AddLine(QString(300, 'x'));
  form->Lua().Console()->window()->show();  // laid out: the console has its width
  QCoreApplication::processEvents();
  EXPECT_EQ(console->document()->lineCount(), 1);
  form->Lua().WordWrap()->setChecked(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(console->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_GT(console->document()->lineCount(), 1);
  form->close();
  EXPECT_EQ(Saved(Folder()).ReadString("Lua", "Wordwrap", ""), "1");
}

TEST_F(ShellSettings, ChineseNotesAndValuesWithCommasAndEqualsRoundTrip) {
  const QString note = "测试SWD接口,第二=值;\"引号\"";
  const QString command = "print(\"a=b\", 1, 2) -- ;x";
  const QString path = "/tmp/程序 a=b,c.lua";
  {
    auto form = Start();
    form->Lua().Note(3)->setText(note);
    form->Lua().Command(16)->setText(command);
    form->Lua().FileName()->setText(path);
    form->System().InstrumentAddress()->setText("127.0.0.1");
    form->close();
  }
  EXPECT_TRUE(IsValidUtf8(ReadFile("app.ini")));
  auto form = Start();
  EXPECT_EQ(form->Lua().Note(3)->text(), note);
  EXPECT_EQ(form->Lua().Command(16)->text(), command);
  EXPECT_EQ(form->Lua().FileName()->text(), path);
  EXPECT_EQ(form->System().InstrumentAddress()->text(), "127.0.0.1");
  EXPECT_EQ(form->Inputs().InstrumentAddress(), "127.0.0.1");
}

TEST_F(ShellSettings, UnknownSectionsAndKeysSurviveAClose) {
  WriteFile("app.ini", "[Main]\nCommInterface=1\nColour=blue\n[Other]\nx=1;2=3\n");
  auto form = Start();
  EXPECT_EQ(form->System().CommPort()->currentIndex(), 1);
  form->close();
  IniFile ini = Saved(Folder());
  EXPECT_EQ(ini.ReadString("Main", "Colour", ""), "blue");
  EXPECT_EQ(ini.ReadString("Other", "x", ""), "1;2=3");
  EXPECT_EQ(ini.ReadString("Main", "CommInterface", ""), "1");
}

TEST_F(ShellSettings, BadFilesStartWithDefaultsOrTheDecodedValues) {
  std::mt19937 random(11);
  QByteArray noise(200000, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  QByteArray long_value = "[Main]\nIPAddr=10.0.0.9\n[Other]\nBlob=" + QByteArray(1 << 20, 'a');
  struct Case {
    const char* name;
    QByteArray bytes;
    QString address;
    QString note1;
    int blob_size;
  } cases[] = {
      {"random bytes", noise, "192.168.1.211", "test_gpio()", 0},
      {"one 1 MB line", QByteArray(1 << 20, 'z'), "192.168.1.211", "test_gpio()", 0},
      {"1 MB value", long_value, "10.0.0.9", "test_gpio()", 1 << 20},
      {"GBK", ToCodePage("[Main]\nIPAddr=10.1.2.3\n[Lua]\nLuaNote1=测试GPIO,灯\n"), "10.1.2.3",
       "测试GPIO,灯", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("app.ini", c.bytes);
    WriteFile("LuaUser1.lua", c.bytes.left(4096));
    auto form = Start();
    EXPECT_EQ(form->System().InstrumentAddress()->text(), c.address);
    EXPECT_EQ(form->Lua().Note(1)->text(), c.note1);
    EXPECT_EQ(form->System().CommPort()->currentIndex(), 2);
    form->close();
    EXPECT_TRUE(IsValidUtf8(ReadFile("app.ini")));
    EXPECT_EQ(Saved(Folder()).ReadString("Lua", "LuaNote1", ""), c.note1);
    EXPECT_EQ(Saved(Folder()).ReadString("Other", "Blob", "").size(), c.blob_size);
  }
}

TEST_F(ShellSettings, UnwritableFolderGivesAClearMessageAndLosesNothing) {
  const QString preferred = Folder() + "/beside-exe";
  const QString fallback = Folder() + "/config";
  Form1Options options;
  options.folders.preferred = preferred;
  options.folders.fallback = fallback;
  QDir().mkpath(preferred);
  {
    auto form = StartWith(options);
    EXPECT_EQ(form->SettingsFolder(), preferred);
    form->Lua().Note(2)->setText("保存我");
    form->Lua().Script(1)->setPlainText("line 1\nline 2");
    // The folder goes away under the running program: a file now stands in its place.
    ASSERT_TRUE(QDir(preferred).removeRecursively());
    WriteFile("beside-exe", "not a folder");
    form->close();
  }
  ASSERT_EQ(dialogs_.messages.size(), 1);
  const QString message = dialogs_.messages[0];
  EXPECT_NE(message.indexOf(preferred + "/app.ini"), -1) << message.toStdString();
  EXPECT_NE(message.indexOf(fallback + "/app.ini"), -1) << message.toStdString();
  EXPECT_EQ(ReadFile("beside-exe"), "not a folder");

  // The next start finds the folder beside the executable unusable and reads the copies.
  auto form = StartWith(options);
  EXPECT_EQ(form->SettingsFolder(), fallback);
  EXPECT_EQ(form->Lua().Note(2)->text(), "保存我");
  EXPECT_EQ(form->Lua().Script(1)->toPlainText(), "line 1\nline 2");

  // Neither folder writable: the message says so, and the close still ends normally.
  dialogs_.messages.clear();
  WriteFile("config-blocker", "x");
  Form1Options nowhere;
  nowhere.folders.preferred = FilePath("config-blocker") + "/a";
  nowhere.folders.fallback = FilePath("config-blocker") + "/b";
  auto stuck = StartWith(nowhere);
  stuck->close();
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_NE(dialogs_.messages[0].indexOf("app.ini"), -1);
}

}  // namespace
}  // namespace velmax
