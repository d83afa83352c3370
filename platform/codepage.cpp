// SPDX-License-Identifier: GPL-3.0-or-later
// Qt strings over the link's GB18030 codec, so the whole program has one.
#include "platform/codepage.h"

#include <string>

#include "core/gb18030.h"

namespace velmax {

QByteArray ToCodePage(const QString& text) {
  const std::string bytes = Utf8ToGb18030(text.toStdString());
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString FromCodePage(const QByteArray& bytes) {
  return QString::fromStdString(
      Gb18030ToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size())));
}

bool IsValidUtf8(const QByteArray& bytes) {
  return IsValidUtf8(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size()));
}

}  // namespace velmax
