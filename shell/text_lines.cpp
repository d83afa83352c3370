// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/text_lines.h"

#include <algorithm>

#include "shell/codepage.h"

namespace velmax {

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";

struct RawLine {
  QByteArray bytes;
  QByteArray end;
  bool utf8 = false;
  bool gb18030 = false;
};

bool IsAscii(const QByteArray& bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool IsValidGb18030(const QByteArray& bytes) {
  // The code page converter is a bijection on well-formed text; whatever it had to replace or
  // guess at does not come back as the same bytes.
  return IsAscii(bytes) || ToCodePage(FromCodePage(bytes)) == bytes;
}

QByteArray EncodeText(const QString& text, TextEncoding encoding) {
  return encoding == TextEncoding::kGb18030 ? ToCodePage(text) : text.toUtf8();
}

TextLines DecodeTextLines(const QByteArray& bytes) {
  TextLines result;
  qsizetype start = 0;
  if (bytes.startsWith(kUtf8Bom)) {
    result.bom = QByteArray(kUtf8Bom);
    start = result.bom.size();
  }
  std::vector<RawLine> raw;
  bool newline_known = false;
  bool gb18030_only_line = false;
  while (start < bytes.size()) {
    qsizetype end = start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    RawLine line;
    line.bytes = bytes.mid(start, end - start);
    if (end < bytes.size()) {
      const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
      line.end = bytes.mid(end, crlf ? 2 : 1);
    }
    start = end + line.end.size();
    if (!newline_known && !line.end.isEmpty()) {
      result.newline = line.end;
      newline_known = true;
    }
    line.utf8 = IsValidUtf8(line.bytes);
    line.gb18030 = IsValidGb18030(line.bytes);
    if (!line.utf8 && line.gb18030) gb18030_only_line = true;
    raw.push_back(std::move(line));
  }
  // A byte-order mark says UTF-8 whatever the lines look like.
  result.encoding =
      gb18030_only_line && result.bom.isEmpty() ? TextEncoding::kGb18030 : TextEncoding::kUtf8;
  result.lines.reserve(raw.size());
  for (RawLine& line : raw) {
    // In a GB18030 file only a line that GB18030 cannot read is UTF-8.
    const bool as_utf8 = line.utf8 && (result.encoding == TextEncoding::kUtf8 || !line.gb18030);
    QString text = as_utf8 ? QString::fromUtf8(line.bytes) : FromCodePage(line.bytes);
    result.lines.push_back({std::move(line.bytes), std::move(line.end), std::move(text)});
  }
  return result;
}

}  // namespace velmax
