// SPDX-License-Identifier: GPL-3.0-or-later
// Text to number, the way every handler reads what the user typed: decimal, "." as the decimal
// separator whatever the locale, surrounding blanks ignored.
#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace velmax {

// Raised by StrToInt; its text names the offending input and reaches the exception box.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A 32-bit signed decimal integer, or ConversionError.
int StrToInt(const QString& text);
// The same, 0 when the text is not an integer.
int StrToIntDef0(const QString& text);
// A decimal number ("3.3", "-1e3"); 0 when the text is not a finite number.
double StrToFloatDef0(const QString& text);

}  // namespace velmax
