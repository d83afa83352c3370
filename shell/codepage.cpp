// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace velmax {

// Converts text to and from GB18030, with Latin-1 as the fallback when Qt offers no such codec,
// and checks bytes for UTF-8 errors.
QByteArray ToCodePage(const QString& text) {
  QStringEncoder encoder("GB18030");
  if (!encoder.isValid()) return text.toLatin1();
  QByteArray bytes = encoder.encode(text);
  return bytes;
}

QString FromCodePage(const QByteArray& bytes) {
  QStringDecoder decoder("GB18030");
  if (!decoder.isValid()) return QString::fromLatin1(bytes);
  QString text = decoder.decode(bytes);
  return text;
}

bool IsValidUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  // decode() is lazy: building the QString runs it, so hasError() must be asked afterwards.
  const QString text = decoder.decode(bytes);
  (void)text;
  return !decoder.hasError();
}

}  // namespace velmax
