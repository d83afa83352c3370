// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/convert.h"

#include <cmath>
#include <optional>

#include "platform/translation.h"

namespace velmax {

namespace {

std::optional<int> ParseInt(const QString& text) {
  const QString trimmed = text.trimmed();
  // Only an optional sign and decimal digits: toInt alone would also take "0x10" with base 0.
  if (trimmed.isEmpty()) return std::nullopt;
  for (int i = 0; i < trimmed.size(); ++i) {
    const QChar c = trimmed.at(i);
    const bool sign = i == 0 && (c == '+' || c == '-') && trimmed.size() > 1;
    if (!sign && (c < '0' || c > '9')) return std::nullopt;
  }
  bool ok = false;
  const int value = trimmed.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

int StrToInt(const QString& text) {
  if (const auto value = ParseInt(text)) return *value;
  throw ConversionError(T("“%1”不是有效的整数").arg(text).toStdString());
}

int StrToIntDef0(const QString& text) { return ParseInt(text).value_or(0); }

double StrToFloatDef0(const QString& text) {
  bool ok = false;
  // QString::toDouble always reads in the C locale and takes no group separators.
  const double value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0.0;
}

}  // namespace velmax
