// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer: conversions, code page, the INI class, stored text forms, the combo
// item index, the exception box of the application object.
#include <QComboBox>
#include <QLocale>
#include <QWidget>
#include <random>

#include "platform/codepage.h"
#include "platform/convert.h"
#include "platform/ini_file.h"
#include "platform/settings_file.h"
#include "shell_fixture.h"
#include "support/fake_engine_commands.h"
#include "system/serial_group.h"
#include "widgets/combo_index.h"

namespace velmax {
namespace {

using testing::ShellTest;

// A false is_int means that StrToInt must throw for the text, while StrToIntDef0 gives 0 without
// complaint. The two parsers can disagree on one text: "2147483648" is one above the largest
// 32-bit int, so it is 0 as an integer but 2147483648.0 as a number.
TEST(Convert, IntegersAndNumbers) {
  struct Case {
    const char* text;
    bool is_int;
    int as_int;
    double as_number;
  } cases[] = {
      {"42", true, 42, 42.0},      {" -7 ", true, -7, -7.0},
      {"+3", true, 3, 3.0},        {"3.3", false, 0, 3.3},
      {"3,3", false, 0, 0.0},      {"", false, 0, 0.0},
      {"0x10", false, 0, 0.0},     {"12abc", false, 0, 0.0},
      {"-", false, 0, 0.0},        {"2147483648", false, 0, 2147483648.0},
      {"-1e3", false, 0, -1000.0}, {"nan", false, 0, 0.0},
      {"inf", false, 0, 0.0},
  };
  // A locale with a decimal comma must change nothing.
  QLocale::setDefault(QLocale(QLocale::German));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToIntDef0(c.text), c.as_int);
    EXPECT_DOUBLE_EQ(StrToFloatDef0(c.text), c.as_number);
    if (c.is_int) {
      EXPECT_EQ(StrToInt(c.text), c.as_int);
    } else {
      EXPECT_THROW(StrToInt(c.text), ConversionError);
    }
  }
  // The default locale is process-wide, so German must not stay in force for the tests that
  // follow.
  QLocale::setDefault(QLocale::c());
  try {
    StrToInt("12abc");
    FAIL();
  } catch (const ConversionError& error) {
    // The message has to quote the rejected text, because it is what the exception box shows to
    // the user.
    EXPECT_NE(QString::fromUtf8(error.what()).indexOf("12abc"), -1) << error.what();
  }
}

TEST(CodePage, ChineseRoundTripsAndCountsTwoBytes) {
  const QString text = "测试SWD接口";
  const QByteArray bytes = ToCodePage(text);
  // Three ASCII letters take one byte each and four Chinese characters two each: 11 bytes.
  EXPECT_EQ(bytes.size(), 3 + 2 * 4);
  EXPECT_EQ(bytes.left(2), QByteArray("\xb2\xe2"));  // 测 in GB2312
  EXPECT_EQ(FromCodePage(bytes), text);
  EXPECT_TRUE(IsValidUtf8(text.toUtf8()));
  // B2 is a continuation byte in UTF-8 and cannot begin a character, so code page bytes fail this
  // check.
  EXPECT_FALSE(IsValidUtf8(bytes));
}

TEST(IniFile, ValuesVerbatimUnknownLinesKeptNewKeysAdded) {
  IniFile ini;
  ini.Parse(
      "; a comment\n[Main]\nCommInterface=1\nOther=keep me\r\n\n[Unknown]\nx = 1\n[Lua]\n"
      "LuaNote1=测试,a=b;c \"q\"\n");
  // Section and key names match whatever their case.
  EXPECT_EQ(ini.ReadInteger("main", "commINTERFACE", 2), 1);
  EXPECT_EQ(ini.ReadString("Lua", "LuaNote1", ""), "测试,a=b;c \"q\"");
  EXPECT_EQ(ini.ReadString("Unknown", "x", ""), "1");
  EXPECT_EQ(ini.ReadInteger("Main", "Missing", 30010), 30010);
  // A new key goes after the last filled line of its section, ahead of the blank line before
  // [Unknown]. An existing key, as in the next call, is replaced where it stands.
  ini.WriteString("Main", "IPAddr", "10.0.0.1");
  ini.WriteInteger("Main", "CommInterface", -1);
  // A value must fit on one line, so its line break is stored as a space; the missing section is
  // added at the end.
  ini.WriteString("New", "Key", "a\nb");
  EXPECT_EQ(ini.Text().toStdString(),
            "; a comment\n[Main]\nCommInterface=-1\nOther=keep me\r\nIPAddr=10.0.0.1\n\n"
            "[Unknown]\nx = 1\n[Lua]\nLuaNote1=测试,a=b;c \"q\"\n[New]\nKey=a b\n");
  // Text written once must parse and write back unchanged, or each save would alter the file a
  // little more.
  IniFile again;
  again.Parse(ini.Text());
  EXPECT_EQ(again.Text(), ini.Text());
  EXPECT_EQ(again.ReadString("New", "Key", ""), "a b");
  EXPECT_EQ(again.ReadString("Lua", "LuaNote1", ""), "测试,a=b;c \"q\"");
}

TEST(IniFile, IntegersThatAreNotIntegersGiveTheDefault) {
  IniFile ini;
  // A has trailing letters and B is empty, so both give the default 2; the space before 5 does no
  // harm.
  ini.Parse("[Main]\nA=12x\nB=\nC= 5\n");
  EXPECT_EQ(ini.ReadInteger("Main", "A", 2), 2);
  EXPECT_EQ(ini.ReadInteger("Main", "B", 2), 2);
  EXPECT_EQ(ini.ReadInteger("Main", "C", 2), 5);
}

class IniFileOnDisk : public ShellTest {};

TEST_F(IniFileOnDisk, ReadsGbkAndSurvivesGarbage) {
  // The file holds code page bytes with no mark of their encoding, so Load has to recognise it
  // from the content.
  WriteFile("gbk.ini", ToCodePage("[Lua]\nLuaNote3=测试SWD接口\n"));
  IniFile gbk(FilePath("gbk.ini"));
  gbk.Load();
  EXPECT_EQ(gbk.ReadString("Lua", "LuaNote3", ""), "测试SWD接口");

  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  QByteArray noise(64 * 1024, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  WriteFile("noise.ini", noise);
  IniFile garbage(FilePath("noise.ini"));
  garbage.Load();
  EXPECT_EQ(garbage.ReadInteger("Main", "CommInterface", 2), 2);

  // An absent file is no error: it loads as empty text, as on a first start.
  IniFile missing(FilePath("absent.ini"));
  missing.Load();
  EXPECT_EQ(missing.Text(), "");
}

TEST_F(IniFileOnDisk, FailedSaveLeavesTheOldFileAndSaysWhere) {
  WriteFile("blocker", "a file where a folder should be");
  // No folder can be made beneath a regular file, so this save fails even for a user whom
  // permissions would not stop.
  IniFile ini(FilePath("blocker") + "/app.ini");
  ini.WriteString("Main", "IPAddr", "1.2.3.4");
  try {
    ini.Save();
    FAIL() << "save into a path under a file succeeded";
  } catch (const FileWriteError& error) {
    EXPECT_NE(QString::fromUtf8(error.what()).indexOf(FilePath("blocker")), -1) << error.what();
  }
  EXPECT_EQ(ReadFile("blocker"), "a file where a folder should be");
}

TEST(StoredText, MultiLineEditorTextAndScriptFiles) {
  const QString texts[] = {
      "", "one line", "a\nb", "a\n", "\n\n", "back\\slash \\n not a break", "中文\r\n=,;\"", "\\"};
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    const QString stored = EscapeMultiLine(text);
    // The stored form becomes an INI value, which ends at the first line break.
    EXPECT_EQ(stored.indexOf('\n'), -1);
    EXPECT_EQ(stored.indexOf('\r'), -1);
    // A backslash must itself be escaped: otherwise a typed backslash followed by n would come
    // back as a line break.
    EXPECT_EQ(UnescapeMultiLine(stored), text);
    // Reading a script turns CR LF into LF, so a text with CR cannot come back unchanged and is
    // left out here.
    if (!text.contains('\r')) {
      EXPECT_EQ(ScriptFile(ScriptFile().Bytes(text)).Text(), text);
    }
  }
  // Files of the Windows program: CR LF line ends, the Chinese code page.
  EXPECT_EQ(ScriptFile(ToCodePage("print(\"你好\")\r\nx=1\r\n")).Text(), "print(\"你好\")\nx=1");
  // Writing adds a final line end and reading drops one, which is how "a\n" above keeps its own.
  EXPECT_EQ(ScriptFile().Bytes("a\nb"), QByteArray("a\nb\n"));
}

TEST(ComboIndex, TypedTextMatchesNoItem) {
  // A combo box needs a QApplication, and this test has no fixture to supply one.
  testing::EnsureApplication();
  QComboBox box;
  box.setEditable(true);
  box.addItems({"0-以太网", "1-WiFi", "2-USB"});
  SetComboItemIndex(&box, 1);
  EXPECT_EQ(ComboItemIndex(&box), 1);
  // Setting the edit text leaves Qt's own current index at 1, so ComboItemIndex has to go by the
  // text shown.
  box.setEditText("typed");
  EXPECT_EQ(ComboItemIndex(&box), -1);
  box.setEditText("2-USB");
  EXPECT_EQ(ComboItemIndex(&box), 2);
  // Index 7 is past the three items: the box ends up with no selection and blank text.
  SetComboItemIndex(&box, 7);
  EXPECT_EQ(ComboItemIndex(&box), -1);
  EXPECT_EQ(box.currentText(), "");
}

TEST(SerialStatus, ExactFormat) {
  EXPECT_EQ(SerialGroup::PortStatusText(true, "COM3", 2000000, SerialParity::None),
            "当前串口已打开:COM3 波特率: 2000000   奇偶校验: 无校验");
  EXPECT_EQ(SerialGroup::PortStatusText(false, "/dev/ttyACM0", 115200, SerialParity::Even),
            "当前串口已关闭:/dev/ttyACM0 波特率: 115200   奇偶校验: 偶校验");
  EXPECT_EQ(SerialGroup::PortStatusText(true, "x", 9600, SerialParity::Odd),
            "当前串口已打开:x 波特率: 9600   奇偶校验: 奇校验");
  // Mark has no caption, so the text stops after the label and its space.
  EXPECT_EQ(SerialGroup::PortStatusText(true, "x", 9600, SerialParity::Mark),
            "当前串口已打开:x 波特率: 9600   奇偶校验: ");
}

// A widget whose event handler throws, as a handler with a bad conversion does.
class ThrowingWidget : public QWidget {
 public:
  // True makes the handler fail with a ConversionError, false with a plain int that carries no
  // message.
  bool throw_exception = true;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) {
      // StrToInt throws here, so the int below is reached only when the flag is off.
      if (throw_exception) StrToInt("abc");
      throw 42;
    }
    return QWidget::event(event);
  }
};

class ExceptionBox : public ShellTest {};

TEST_F(ExceptionBox, HandlerExceptionsReachTheBoxAndTheProgramGoesOn) {
  ThrowingWidget widget;
  QEvent first(QEvent::User);
  // sendEvent runs the handler at once. The exception has to be stopped on the way back, or it
  // would leave this call and end the test.
  QCoreApplication::sendEvent(&widget, &first);
  widget.throw_exception = false;
  QEvent second(QEvent::User);
  QCoreApplication::sendEvent(&widget, &second);
  // The list is indexed below, so a wrong count must end the test here.
  ASSERT_EQ(dialogs_.exceptions.size(), 2);
  EXPECT_EQ(dialogs_.exceptions[0], "“abc”不是有效的整数");
  EXPECT_EQ(dialogs_.exceptions[1], "");  // not an exception: an empty message
}

}  // namespace
}  // namespace velmax
