// SPDX-License-Identifier: GPL-3.0-or-later
// The text files the program shares with the Windows program (app.ini and the two script
// files), read line by line: a line that is valid UTF-8 is UTF-8, any other line GB18030. A
// file with a line that only GB18030 reads was written by the Windows program: its lines that
// both could read are GB18030 too, and what is written into it is GB18030. Each line keeps the
// bytes it was read from, so a line that nobody changed is written back byte for byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace velmax {

enum class TextEncoding { kUtf8, kGb18030 };

struct TextLine {
  QByteArray bytes;  // as read, without the line end
  QByteArray end;    // "\n", "\r\n", "\r", or empty for a last line without one
  QString text;      // decoded
};

struct TextLines {
  TextEncoding encoding = TextEncoding::kUtf8;
  QByteArray bom;             // the UTF-8 byte-order mark the file started with, if any
  QByteArray newline = "\n";  // the file's line end, for lines that are written anew
  std::vector<TextLine> lines;
};

// Splits at LF, CR LF or a lone CR (neither byte occurs inside a GB18030 character).
TextLines DecodeTextLines(const QByteArray& bytes);
QByteArray EncodeText(const QString& text, TextEncoding encoding);
// True when every byte belongs to a well-formed GB18030 character.
bool IsValidGb18030(const QByteArray& bytes);

}  // namespace velmax
