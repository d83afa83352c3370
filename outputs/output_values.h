// SPDX-License-Identifier: GPL-3.0-or-later
// The output panel's texts read as the values that go to the instrument. A value that does not
// fit its register is refused with a message naming the box and the range that fits, rather
// than cut to 16 bits: a wrapped level drives something else into the user's circuit.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "core/generator_block.h"

namespace velmax {

// A refused output value; what() is the message for the user (UTF-8). Nothing was sent.
class OutputRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  QString Message() const { return QString::fromUtf8(what()); }
};

// The generator boxes as they stand.
struct GeneratorTexts {
  int type_index = -1;
  QString vpp;
  QString offset;
  QString frequency;
  QString duty;
};

// Vpp, offset, frequency and duty are read in that order; a text that is not an integer
// raises the standard ConversionError. high = offset + Vpp / 2 and low = offset - Vpp / 2
// (division truncating toward zero) and the duty must fit signed 16 bits, else OutputRefused.
GeneratorSettings ReadGeneratorSettings(const GeneratorTexts& texts, std::uint8_t run);

// The DC voltage edit as the word for 0x0081 (signed mV, -32768 to 32767) and the DC current
// edit as the word for 0x0083 (uA, 0 to 65535). A text that is not an integer, or a value
// outside the range, raises OutputRefused.
std::uint16_t DcVoltageWord(const QString& text);
std::uint16_t DcCurrentWord(const QString& text);

// The TVCC item ("3.3", volts) in millivolts, rounded to the nearest millivolt; nothing for
// an empty text.
std::optional<std::uint16_t> TvccMillivolts(const QString& text);

}  // namespace velmax
