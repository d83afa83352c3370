// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs/output_values.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "shell/convert.h"

namespace velmax {
namespace {

constexpr std::int64_t kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kInt16Max = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kUint16Max = std::numeric_limits<std::uint16_t>::max();

[[noreturn]] void RefuseRange(const QString& what, std::int64_t value, std::int64_t minimum,
                              std::int64_t maximum) {
  throw OutputRefused(QStringLiteral("%1：%2 超出范围 %3 ～ %4，未输出。")
                          .arg(what)
                          .arg(value)
                          .arg(minimum)
                          .arg(maximum)
                          .toStdString());
}

void CheckRange(const QString& what, std::int64_t value, std::int64_t minimum,
                std::int64_t maximum) {
  if (value < minimum || value > maximum) RefuseRange(what, value, minimum, maximum);
}

// A DC edit: an integer or a refusal. Zero is never assumed for a typing slip, since it would
// switch the output to 0.
std::int64_t ReadDcValue(const QString& what, const QString& text, std::int64_t minimum,
                         std::int64_t maximum) {
  std::int64_t value = 0;
  try {
    value = StrToInt(text);
  } catch (const ConversionError&) {
    throw OutputRefused(
        QStringLiteral("%1：“%2”不是有效的整数，未输出。").arg(what, text).toStdString());
  }
  CheckRange(what, value, minimum, maximum);
  return value;
}

}  // namespace

GeneratorSettings ReadGeneratorSettings(const GeneratorTexts& texts, std::uint8_t run) {
  const std::int64_t vpp = StrToInt(texts.vpp);
  const std::int64_t offset = StrToInt(texts.offset);
  const std::int32_t frequency = StrToInt(texts.frequency);
  const std::int64_t duty = StrToInt(texts.duty);
  const std::int64_t high = offset + vpp / 2;
  const std::int64_t low = offset - vpp / 2;
  CheckRange(QStringLiteral("高电平 = 直流偏移(mV) + 幅度Vpp(mV)/2"), high, kInt16Min, kInt16Max);
  CheckRange(QStringLiteral("低电平 = 直流偏移(mV) - 幅度Vpp(mV)/2"), low, kInt16Min, kInt16Max);
  CheckRange(QStringLiteral("占空比"), duty, kInt16Min, kInt16Max);

  GeneratorSettings settings;
  settings.type = static_cast<std::uint8_t>(texts.type_index & 0xFF);
  settings.high = static_cast<std::int16_t>(high);
  settings.low = static_cast<std::int16_t>(low);
  settings.frequency = frequency;
  settings.duty = static_cast<std::int16_t>(duty);
  settings.run = run;
  return settings;
}

std::uint16_t DcVoltageWord(const QString& text) {
  const std::int64_t mv = ReadDcValue(QStringLiteral("直流电压（mV）"), text, kInt16Min, kInt16Max);
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(mv));
}

std::uint16_t DcCurrentWord(const QString& text) {
  return static_cast<std::uint16_t>(
      ReadDcValue(QStringLiteral("直流电流（uA）"), text, 0, kUint16Max));
}

std::optional<std::uint16_t> TvccMillivolts(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  // In double precision and rounded: "3.3" is 3300 mV, not the 3299 that single precision
  // truncated would give.
  const double mv = std::round(StrToFloatDef0(text) * 1000.0);
  if (mv < 0 || mv > static_cast<double>(kUint16Max)) return std::nullopt;
  return static_cast<std::uint16_t>(mv);
}

}  // namespace velmax
