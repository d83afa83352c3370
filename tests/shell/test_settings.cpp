// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's settings: app.ini and the two script files read at creation and written
// at close, with the defaults, the fallbacks and the bad files.
#include <sys/time.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <ctime>
#include <memory>
#include <random>

#include "lua/lua_module.h"
#include "lua/lua_settings.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/settings_file.h"
#include "platform/text_lines.h"
#include "readouts/readout_logger.h"
#include "shell/main_window.h"
#include "shell_fixture.h"
#include "support/controls.h"
#include "support/fake_engine_commands.h"
#include "system/system_tab.h"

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
  EXPECT_FALSE(ini.HasKey("Main", "SerialPortPath"));  // not a key of the Windows program's files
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

// A new file gets the [Lua] keys in the Windows program's order, and no PrintPort: that key
// is Velmax's own.
TEST_F(ShellSettings, ANewFileGetsTheLuaKeysInTheirOrder) {
  {
    auto form = Start();
    form->Lua().Script(2)->setPlainText("a\nb");
    form->close();
  }
  QByteArray expected = "[Lua]\nFileName1=\n";
  for (int n = 1; n <= 16; ++n) {
    expected += "LuaCmd" + QByteArray::number(n) + "=" + DefaultLuaCommand(n).toUtf8() + "\n";
  }
  for (int n = 1; n <= 16; ++n) {
    expected += "LuaNote" + QByteArray::number(n) + "=" + DefaultLuaCommand(n).toUtf8() + "\n";
  }
  expected += "LuaUser1=\nLuaUser2=a\\nb\nWordwrap=1\n";
  const QByteArray saved = ReadFile("app.ini");
  ASSERT_NE(saved.indexOf("[Lua]"), -1);
  EXPECT_EQ(saved.mid(saved.indexOf("[Lua]")), expected);
}

// PrintPort moves the print listener; the file keeps what it had and gains the key only when
// the port is not the default.
TEST_F(ShellSettings, PrintPortIsWrittenOnlyWhenSetOrAlreadyThere) {
  struct Case {
    const char* stored;  // the [Lua] line, empty for none
    int port;            // the listener's port at start
    int set;             // set while running, 0 for no change
    const char* saved;   // the key after the close, empty for none
  } const cases[] = {
      {"", 777, 0, ""},
      {"PrintPort=5000", 5000, 0, "5000"},
      {"PrintPort=777", 777, 0, "777"},
      {"PrintPort=70000", 777, 0, "777"},
      {"", 777, 7777, "7777"},
      {"PrintPort=5000", 5000, 777, "777"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " set " + std::to_string(c.set));
    WriteFile("app.ini", QByteArray("[Lua]\nWordwrap=1\n") + c.stored + "\n");
    {
      auto form = Start();
      EXPECT_EQ(form->Lua().PrintPort(), c.port);
      // The tick box names the port the listener opens.
      EXPECT_EQ(form->Lua().ListenBox()->text(), QString("打开 UDP 监听端口%1").arg(c.port));
      if (c.set != 0) {
        form->Lua().SetPrintPort(static_cast<std::uint16_t>(c.set));
        EXPECT_EQ(form->Lua().ListenBox()->text(), QString("打开 UDP 监听端口%1").arg(c.set));
      }
      form->close();
    }
    const IniFile ini = Saved(Folder());
    EXPECT_EQ(ini.HasKey("Lua", "PrintPort"), *c.saved != '\0');
    EXPECT_EQ(ini.ReadString("Lua", "PrintPort", ""), c.saved);
  }
}

// "语言 / Language" writes [Main] Language only once chosen, says it takes effect at the next
// start, and the next start reads it before any window is made.
TEST_F(ShellSettings, TheLanguageIsWrittenOnlyWhenChosenAndReadAtTheNextStart) {
  {
    auto form = Start();
    form->close();
  }
  EXPECT_FALSE(Saved(Folder()).HasKey("Main", "Language"));
  EXPECT_EQ(StoredLanguage({Folder(), Folder()}), Language::kChinese);
  {
    auto form = Start();
    auto* english = form->findChild<QAction*>("ActionEnglish");
    ASSERT_NE(english, nullptr);
    EXPECT_FALSE(english->isChecked());
    english->trigger();
    ASSERT_FALSE(dialogs_.messages.empty());
    EXPECT_TRUE(dialogs_.messages.back().contains("The language takes effect at the next start"));
    form->close();
  }
  EXPECT_EQ(Saved(Folder()).ReadString("Main", "Language", ""), "en");
  EXPECT_EQ(StoredLanguage({Folder(), Folder()}), Language::kEnglish);
}

TEST_F(ShellSettings, InterfaceOutsideItsRangeStartsOnUsbAndTypedTextStoresMinusOne) {
  for (const char* stored : {"7", "-1", "3"}) {
    SCOPED_TRACE(stored);
    WriteFile("app.ini", QByteArray("[Main]\nCommInterface=") + stored + "\n");
    auto form = Start();
    EXPECT_EQ(form->System().CommPort()->currentIndex(), 2);
    EXPECT_EQ(form->System().CommPort()->currentText(), "2-USB");
    EXPECT_EQ(form->Inputs().CommPortIndex(), 2);
    form->close();
    EXPECT_EQ(Saved(Folder()).ReadString("Main", "CommInterface", ""), "2");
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
  testing::Choose(again->System().CommPort(), "0-以太网");
  again->close();
  EXPECT_EQ(Saved(Folder()).ReadString("Main", "CommInterface", ""), "0");
}

// The port box starts with the stored port and the engine sees it; the box's port is what
// the next start finds. Text that is not a port keeps the stored one.
TEST_F(ShellSettings, ScanPortStartsWithUdpPortAndIsSavedThere) {
  {
    auto form = Start();  // no file: the default port
    EXPECT_EQ(form->System().ScanPort()->text(), "30010");
    form->close();
  }
  EXPECT_EQ(Saved(Folder()).ReadString("Main", "UDPPort", ""), "30010");
  WriteFile("app.ini", "[Main]\nUDPPort=4242\n");
  {
    auto form = Start();
    EXPECT_EQ(form->System().ScanPort()->text(), "4242");
    EXPECT_EQ(form->IniParam().UDPPort, 4242);
    EXPECT_EQ(form->Inputs().InstrumentPort(), "4242");
    form->System().ScanPort()->setText("5555");
    form->close();
  }
  EXPECT_EQ(Saved(Folder()).ReadString("Main", "UDPPort", ""), "5555");
  {
    auto form = Start();
    EXPECT_EQ(form->System().ScanPort()->text(), "5555");
    form->System().ScanPort()->setText("no port");
    form->close();
  }
  EXPECT_EQ(Saved(Folder()).ReadString("Main", "UDPPort", ""), "5555");
}

// The readout log's rate and bound: absent from a file that never changed them, kept in
// [ReadoutLog] once changed, a value past a box's range taken at its end.
TEST_F(ShellSettings, TheReadoutLogRateAndBoundAreKept) {
  {
    auto form = Start();
    EXPECT_EQ(form->ReadoutLog().RateBox()->value(), 10);
    EXPECT_EQ(form->ReadoutLog().LimitBox()->value(), 100);
    form->close();
  }
  EXPECT_FALSE(Saved(Folder()).HasKey("ReadoutLog", "LinesPerSecond"));
  WriteFile("app.ini", "[ReadoutLog]\nLinesPerSecond=25\nFileLimitMB=999999999\n");
  {
    auto form = Start();
    EXPECT_EQ(form->ReadoutLog().RateBox()->value(), 25);
    EXPECT_EQ(form->ReadoutLog().LimitBox()->value(), ReadoutLogger::kLargestFileMb);
    form->ReadoutLog().RateBox()->setValue(2);
    form->ReadoutLog().LimitBox()->setValue(50);
    form->close();
  }
  EXPECT_EQ(Saved(Folder()).ReadString("ReadoutLog", "LinesPerSecond", ""), "2");
  EXPECT_EQ(Saved(Folder()).ReadString("ReadoutLog", "FileLimitMB", ""), "50");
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

// A file of the Windows program: GB18030 with CR LF. A line that only GB18030 reads makes
// the whole file GB18030, so "芯片", whose GBK bytes are also valid UTF-8, reads right; a
// value changed by Velmax is written in GB18030, and every other line goes back as it was
// read, a line of bytes that neither encoding reads among them.
TEST_F(ShellSettings, AFileOfTheWindowsProgramStaysGb18030AndUnchangedLinesKeepTheirBytes) {
  const QByteArray ambiguous = ToCodePage("LuaNote1=芯片");
  ASSERT_TRUE(IsValidUtf8(ambiguous));
  const QByteArray unchanged[] = {
      "[Main]",
      "IPAddr = 127.0.0.1",
      "CommInterface=0",
      "; \x80\xff not text",
      "[Lua]",
      ambiguous,
      ToCodePage("LuaCmd1=print(\"测试\")"),
  };
  QByteArray file;
  for (const QByteArray& line : unchanged) file += line + "\r\n";
  file += ToCodePage("LuaNote2=测试GPIO") + "\r\n";
  WriteFile("app.ini", file);
  {
    auto form = Start();
    EXPECT_EQ(form->Lua().Note(1)->text(), "芯片");
    EXPECT_EQ(form->Lua().Note(2)->text(), "测试GPIO");
    EXPECT_EQ(form->Lua().Command(1)->text(), "print(\"测试\")");
    EXPECT_EQ(form->System().InstrumentAddress()->text(), "127.0.0.1");
    form->Lua().Note(2)->setText("新的注释");
    form->close();
  }
  const QByteArray saved = ReadFile("app.ini");
  const QList<QByteArray> lines = saved.split('\n');
  for (const QByteArray& line : unchanged) {
    EXPECT_TRUE(lines.contains(line + '\r')) << line.toHex().toStdString();
  }
  EXPECT_TRUE(lines.contains(ToCodePage("LuaNote2=新的注释") + '\r'));
  EXPECT_EQ(saved.indexOf(QString("新的注释").toUtf8()), -1);
  IniFile ini = Saved(Folder());
  EXPECT_EQ(ini.Encoding(), TextEncoding::kGb18030);
  EXPECT_EQ(ini.ReadString("Lua", "LuaNote1", ""), "芯片");
  EXPECT_EQ(ini.ReadString("Lua", "LuaNote2", ""), "新的注释");
  EXPECT_EQ(ini.ReadString("Lua", "LuaCmd2", ""), "test_ledout()");  // added, CR LF too
  EXPECT_NE(saved.indexOf("LuaCmd2=test_ledout()\r\n"), -1);
}

// One byte that is not UTF-8 and that GB18030 cannot read either leaves a UTF-8 file UTF-8:
// its Chinese values read right and stay UTF-8, and the odd line goes back unchanged.
TEST_F(ShellSettings, AStrayByteDoesNotTurnAUtf8FileIntoMojibake) {
  const QByteArray stray = "; \xff";
  WriteFile("app.ini", "[Lua]\n" + QString("LuaNote1=中文注释\n").toUtf8() + stray + "\n");
  {
    auto form = Start();
    EXPECT_EQ(form->Lua().Note(1)->text(), "中文注释");
    form->Lua().Note(2)->setText("第二");
    form->close();
  }
  const QByteArray saved = ReadFile("app.ini");
  EXPECT_TRUE(saved.startsWith("[Lua]\n" + QString("LuaNote1=中文注释\n").toUtf8() + stray + "\n"));
  EXPECT_NE(saved.indexOf(QString("LuaNote2=第二\n").toUtf8()), -1);
  EXPECT_EQ(Saved(Folder()).ReadString("Lua", "LuaNote1", ""), "中文注释");
}

// The script files follow the same rule: a GB18030 script keeps its encoding, its line ends
// and the bytes of every line the editor did not change.
TEST_F(ShellSettings, ScriptFilesKeepTheirEncodingAndUnchangedLines) {
  const QByteArray first = ToCodePage("print(\"你好\")");
  const QByteArray second = ToCodePage("-- 芯片");
  WriteFile("LuaUser1.lua", first + "\r\n" + second + "\r\nx=1\r\n");
  WriteFile("LuaUser2.lua", QString("-- 注释\n").toUtf8() + "; \xff\n");
  {
    auto form = Start();
    EXPECT_EQ(form->Lua().Script(1)->toPlainText(), "print(\"你好\")\n-- 芯片\nx=1");
    EXPECT_EQ(form->Lua().Script(2)->toPlainText().left(5), "-- 注释");
    form->Lua().Script(1)->setPlainText("print(\"你好\")\n-- 芯片\nx=2 -- 改");
    QString second_text = form->Lua().Script(2)->toPlainText();
    form->Lua().Script(2)->setPlainText(second_text + "\n新行");
    form->close();
  }
  EXPECT_EQ(ReadFile("LuaUser1.lua"),
            first + "\r\n" + second + "\r\n" + ToCodePage("x=2 -- 改") + "\r\n");
  EXPECT_EQ(ReadFile("LuaUser2.lua"),
            QString("-- 注释\n").toUtf8() + "; \xff\n" + QString("新行\n").toUtf8());
}

// Spaces and tabs around a key and its value are not part of them; a line whose value did not
// change is written back as it stood.
TEST_F(ShellSettings, BlanksAroundKeysAndValuesAreNotPartOfThem) {
  const QByteArray main = "[Main]\n  IPAddr =\t127.0.0.1 \t\nCommInterface\t= 0\nUDPPort = 4242\n";
  WriteFile("app.ini", main + "[Lua]\nLuaNote1 =  spaced out  \n");
  {
    auto form = Start();
    EXPECT_EQ(form->System().InstrumentAddress()->text(), "127.0.0.1");
    EXPECT_EQ(form->Inputs().InstrumentAddress(), "127.0.0.1");
    EXPECT_EQ(form->System().CommPort()->currentIndex(), 0);
    EXPECT_EQ(form->System().ScanPort()->text(), "4242");
    EXPECT_EQ(form->Lua().Note(1)->text(), "spaced out");
    form->Lua().Note(1)->setText("new");
    form->close();
  }
  const QList<QByteArray> lines = ReadFile("app.ini").split('\n');
  for (const QByteArray& line : main.split('\n')) EXPECT_TRUE(lines.contains(line)) << line.data();
  EXPECT_TRUE(lines.contains("LuaNote1 =  new  "));
}

// A value longer than a line edit takes by default comes back whole, and is saved whole.
TEST_F(ShellSettings, ValuesLongerThan32767CharactersAreLoadedAndSavedWhole) {
  const QString command = "print(\"" + QString(40000, QChar(0x6D4B)) + "\")";
  const QString path = "/tmp/" + QString(40000, 'p') + ".lua";
  WriteFile("app.ini", "[Lua]\nLuaCmd1=" + command.toUtf8() + "\nFileName1=" + path.toUtf8() +
                           "\n[Main]\nIPAddr=" + QByteArray(33000, '1') + "\n");
  {
    auto form = Start();
    EXPECT_EQ(form->Lua().Command(1)->text().size(), command.size());
    EXPECT_EQ(form->Lua().FileName()->text(), path);
    EXPECT_EQ(form->System().InstrumentAddress()->text().size(), 33000);
    form->Lua().Note(16)->setText(command);  // typed in as long as it is
    form->close();
  }
  IniFile ini = Saved(Folder());
  EXPECT_EQ(ini.ReadString("Lua", "LuaCmd1", ""), command);
  EXPECT_EQ(ini.ReadString("Lua", "LuaNote16", ""), command);
  EXPECT_EQ(ini.ReadString("Lua", "FileName1", ""), path);
  EXPECT_EQ(ini.ReadString("Main", "IPAddr", "").size(), 33000);
}

QByteArray ReadFileAt(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A second Velmax beside the same app.ini says that one runs there and saves nothing at its
// close; once the first has closed, the next start owns the settings again.
TEST_F(ShellSettings, ASecondRunBesideTheSameFileSaysSoAndDoesNotSaveOverIt) {
  auto first = Start();
  first->Lua().Note(1)->setText("first");
  {
    auto second = Start();
    ASSERT_TRUE(testing::PumpUntil([&] { return !dialogs_.messages.isEmpty(); }));
    EXPECT_NE(dialogs_.messages[0].indexOf("另一个Velmax"), -1)
        << dialogs_.messages[0].toStdString();
    EXPECT_NE(dialogs_.messages[0].indexOf("app.ini"), -1);
    second->Lua().Note(1)->setText("second");
    second->Lua().Script(1)->setPlainText("second's script");
    second->close();
  }
  EXPECT_FALSE(QFile::exists(FilePath("app.ini")));
  EXPECT_FALSE(QFile::exists(FilePath("LuaUser1.lua")));
  EXPECT_EQ(dialogs_.messages.size(), 1);  // the second's close reports nothing
  first->close();
  first.reset();
  EXPECT_EQ(Saved(Folder()).ReadString("Lua", "LuaNote1", ""), "first");

  dialogs_.messages.clear();
  auto next = Start();
  next->Lua().Note(1)->setText("next");
  next->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_EQ(Saved(Folder()).ReadString("Lua", "LuaNote1", ""), "next");
}

// A live Velmax's lock is never stale, however long it has been running: on a file system
// without native locks its content and age are all there is, and the age must not count.
TEST_F(ShellSettings, ALockOfALiveRunIsNotStaleHoweverOld) {
  // The content a running Velmax (this process) writes, ten minutes old, no native lock.
  QTemporaryDir elsewhere;
  QByteArray content;
  {
    QLockFile model(elsewhere.path() + "/model.lock");
    ASSERT_TRUE(model.tryLock(0));
    content = ReadFileAt(elsewhere.path() + "/model.lock");
    model.unlock();
  }
  ASSERT_FALSE(content.isEmpty());
  WriteFile(kSettingsLockFileName, content);
  const QByteArray lock = FilePath(kSettingsLockFileName).toLocal8Bit();
  const timeval aged[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
  ASSERT_EQ(::utimes(lock.constData(), aged), 0);
  auto second = Start();
  ASSERT_TRUE(testing::PumpUntil([&] { return !dialogs_.messages.isEmpty(); }));
  EXPECT_NE(dialogs_.messages[0].indexOf("另一个Velmax"), -1) << dialogs_.messages[0].toStdString();
  second->close();
}

}  // namespace
}  // namespace velmax
