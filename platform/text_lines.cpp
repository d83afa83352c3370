// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_lines.h"

#include "platform/codepage.h"

namespace velmax {

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";

struct RawLine {
  QByteArray bytes;
  QByteArray end;
  bool utf8 = false;
  bool gb18030 = false;
};

}  // namespace

bool IsValidGb18030(const QByteArray& bytes) {
  // The grammar of GB18030, checked here rather than through the converter, which may pass
  // stray bytes through: one byte 00-7F; two bytes 81-FE then 40-7E or 80-FE; four bytes
  // 81-FE 30-39 81-FE 30-39 within the ranges that code the BMP and the planes above it.
  const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n;) {
    const unsigned first = at(i);
    if (first < 0x80) {
      ++i;
      continue;
    }
    if (first == 0x80 || first == 0xFF || i + 1 >= n) return false;
    const unsigned second = at(i + 1);
    if ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE)) {
      i += 2;
      continue;
    }
    if (second < 0x30 || second > 0x39 || i + 3 >= n) return false;
    const unsigned third = at(i + 2);
    const unsigned fourth = at(i + 3);
    if (third < 0x81 || third > 0xFE || fourth < 0x30 || fourth > 0x39) return false;
    const long linear =
        (((static_cast<long>(first) - 0x81) * 10 + (second - 0x30)) * 126 + (third - 0x81)) * 10 +
        (fourth - 0x30);
    const long kLastBmp = 39419;              // 84 31 A4 39
    const long kFirstSupplementary = 189000;  // 90 30 81 30
    const long kLastSupplementary = 1237575;  // E3 32 9A 35
    if (linear > kLastBmp && (linear < kFirstSupplementary || linear > kLastSupplementary)) {
      return false;
    }
    i += 4;
  }
  return true;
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
