// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's 8-bit text (Lua text, printed text, serial text) and settings files written
// by the Windows program are in the Chinese code page; GB18030 is a superset of GBK/GB2312.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmax {

QByteArray ToCodePage(const QString& text);
QString FromCodePage(const QByteArray& bytes);
// True when the bytes are well-formed UTF-8 (a leading byte-order mark allowed).
bool IsValidUtf8(const QByteArray& bytes);

}  // namespace velmax
