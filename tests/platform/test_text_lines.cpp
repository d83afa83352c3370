// SPDX-License-Identifier: GPL-3.0-or-later
// Text files decoded line by line: which lines are GB18030, which file is, and the bytes of
// every line that nobody changed coming back as they were.
#include <gtest/gtest.h>

#include <random>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/text_lines.h"

namespace velmax {
namespace {

TEST(TextLines, WhatGb18030Reads) {
  const struct {
    QByteArray bytes;
    bool gb18030;
  } cases[] = {
      {"plain ascii", true},
      {ToCodePage("测试GPIO"), true},
      {ToCodePage("芯片"), true},
      {QString("中文").toUtf8(), true},  // UTF-8 bytes that also form GBK characters
      {"\x81\x30\x81\x30", true},        // a four-byte character
      {"\x80", false},
      {"\xff", false},
      {"a\xb2", false},  // a lead byte without its trail byte
      {"\x81\x30", false},
      {"\x84\x31\xA4\x39", true},   // the last four-byte code of the BMP
      {"\x84\x31\xA5\x30", false},  // past it, before the planes above
      {"\x90\x30\x81\x30", true},   // U+10000
      {"\xE3\x32\x9A\x36", false},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    if (c.gb18030) {
      EXPECT_EQ(ToCodePage(FromCodePage(c.bytes)), c.bytes) << c.bytes.toHex().toStdString();
    }
  }
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidGb18030(c.bytes), c.gb18030) << c.bytes.toHex().toStdString();
  }
}

TEST(TextLines, LineEndsBomAndTheFileEncoding) {
  TextLines crlf = DecodeTextLines("a\r\nb\rc\nd");
  ASSERT_EQ(crlf.lines.size(), 4u);
  EXPECT_EQ(crlf.newline, "\r\n");
  EXPECT_EQ(crlf.lines[0].end, "\r\n");
  EXPECT_EQ(crlf.lines[1].end, "\r");
  EXPECT_EQ(crlf.lines[2].end, "\n");
  EXPECT_EQ(crlf.lines[3].end, "");
  EXPECT_EQ(crlf.encoding, TextEncoding::kUtf8);

  // Only ambiguous lines: UTF-8. One line that only GB18030 reads: the whole file GB18030.
  EXPECT_EQ(DecodeTextLines(ToCodePage("x=芯片\n")).encoding, TextEncoding::kUtf8);
  TextLines gb = DecodeTextLines(ToCodePage("x=芯片\ny=测试\n"));
  EXPECT_EQ(gb.encoding, TextEncoding::kGb18030);
  EXPECT_EQ(gb.lines[0].text, "x=芯片");
  EXPECT_EQ(gb.lines[1].text, "y=测试");
  // A line that neither reads does not decide the file.
  EXPECT_EQ(DecodeTextLines("ok\n\xff\xfe\n").encoding, TextEncoding::kUtf8);
  // A byte-order mark says UTF-8.
  TextLines bom = DecodeTextLines("\xEF\xBB\xBF" + QString("键=值\n").toUtf8());
  EXPECT_EQ(bom.bom, "\xEF\xBB\xBF");
  EXPECT_EQ(bom.lines[0].text, "键=值");
}

TEST(TextLines, AnIniFileThatNobodyChangedIsWrittenBackByteForByte) {
  std::mt19937 random(5);
  QByteArray noise(8192, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  const QByteArray files[] = {
      "",
      "[Main]\nA=1",
      "\xEF\xBB\xBF[Main]\r\n  A = 1 \r\n\r\n",
      ToCodePage("[Lua]\r\nLuaNote1=芯片\r\n; 测试\r\n[ Other ] ; x\r\n"),
      "[Main]\n\x80\xff\nA=\t\n",
      noise,
  };
  for (const QByteArray& bytes : files) {
    IniFile ini;
    ini.LoadBytes(bytes);
    EXPECT_TRUE(ini.Bytes() == bytes) << bytes.left(64).toHex().toStdString();
    if (ini.HasKey("Main", "A")) {
      ini.WriteString("Main", "A", ini.ReadString("Main", "A", ""));  // the value it has
      EXPECT_TRUE(ini.Bytes() == bytes) << bytes.left(64).toHex().toStdString();
    }
  }
  IniFile open_end;
  open_end.LoadBytes("[Main]\nA=1");
  open_end.WriteString("Main", "B", "2");
  EXPECT_EQ(open_end.Bytes(), "[Main]\nA=1\nB=2\n");
}

}  // namespace
}  // namespace velmax
