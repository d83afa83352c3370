// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/output_values.h"

#include <cstdint>
#include <string_view>

#include "core/output_words.h"
#include "platform/convert.h"

namespace velmax {
namespace {

// The limits and the refusal texts are link/output_words', shared with the command line.
template <typename Word>
Word Refusing(Word (*word_of)(std::int64_t), std::int64_t value) {
  try {
    return word_of(value);
  } catch (const OutputRangeError& refused) {
    throw OutputRefused(refused.what());
  }
}

// A DC edit: an integer or a refusal. Zero is never assumed for a typing slip, since it would
// switch the output to 0.
std::int64_t ReadDcValue(std::string_view what, const QString& text) {
  try {
    return StrToInt(text);
  } catch (const ConversionError&) {
    throw OutputRefused(NotAnIntegerText(what, text.toStdString()));
  }
}

}  // namespace

GeneratorSettings ReadGeneratorSettings(const GeneratorTexts& texts, std::uint8_t run) {
  const std::int64_t vpp = StrToInt(texts.vpp);
  const std::int64_t offset = StrToInt(texts.offset);
  const std::int32_t frequency = StrToInt(texts.frequency);
  const std::int64_t duty = StrToInt(texts.duty);
  try {
    return GeneratorFromValues(texts.type_index, vpp, offset, frequency, duty, run);
  } catch (const OutputRangeError& refused) {
    throw OutputRefused(refused.what());
  }
}

std::uint16_t DcVoltageWord(const QString& text) {
  return Refusing(DcVoltageWordOf, ReadDcValue(kDcVoltageName, text));
}

std::uint16_t DcCurrentWord(const QString& text) {
  return Refusing(DcCurrentWordOf, ReadDcValue(kDcCurrentName, text));
}

std::optional<std::uint16_t> TvccMillivolts(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return TvccMillivoltsOf(StrToFloatDef0(text));
}

}  // namespace velmax
