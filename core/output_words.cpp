// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output_words.h"

#include <cmath>
#include <limits>

#include "core/language.h"

namespace velmax {
namespace {

// Narrows output values held in wide integers to the 16-bit words of the registers, and refuses
// those that do not fit. The generator, voltage and current conversions run every check before
// their casts, so a throw leaves no half-converted result behind. The TVCC conversion reports a
// misfit as an empty optional instead of throwing. The limits are 64-bit so that comparisons
// happen at full width.
constexpr std::int64_t kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kInt16Max = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kUint16Max = std::numeric_limits<std::uint16_t>::max();

void CheckRange(std::string_view what, std::int64_t value, std::int64_t minimum,
                std::int64_t maximum) {
  if (value < minimum || value > maximum) {
    throw OutputRangeError(OutOfRangeText(what, value, minimum, maximum));
  }
}

}  // namespace

std::string OutOfRangeText(std::string_view what, std::int64_t value, std::int64_t minimum,
                           std::int64_t maximum) {
  return TrFormat(
      "%1：%2 超出范围 %3 ～ %4，未输出。",
      {TrView(what), std::to_string(value), std::to_string(minimum), std::to_string(maximum)});
}

std::string NotAnIntegerText(std::string_view what, std::string_view text) {
  return TrFormat("%1：“%2”不是有效的整数，未输出。", {TrView(what), text});
}

GeneratorSettings GeneratorFromValues(int type_index, std::int64_t vpp_mv, std::int64_t offset_mv,
                                      std::int32_t frequency_hz, std::int64_t duty,
                                      std::uint8_t run) {
  // Each half is truncated on its own: Vpp 3301 with offset 0 gives 1650 and -1650, a swing of
  // 3300.
  const std::int64_t high = offset_mv + vpp_mv / 2;
  const std::int64_t low = offset_mv - vpp_mv / 2;
  CheckRange(VX_TEXT("高电平 = 直流偏移(mV) + 幅度Vpp(mV)/2"), high, kInt16Min, kInt16Max);
  CheckRange(VX_TEXT("低电平 = 直流偏移(mV) - 幅度Vpp(mV)/2"), low, kInt16Min, kInt16Max);
  CheckRange(VX_TEXT("占空比"), duty, kInt16Min, kInt16Max);

  GeneratorSettings settings;
  settings.type = static_cast<std::uint8_t>(type_index & 0xFF);
  settings.high = static_cast<std::int16_t>(high);
  settings.low = static_cast<std::int16_t>(low);
  settings.frequency = frequency_hz;
  settings.duty = static_cast<std::int16_t>(duty);
  settings.run = run;
  return settings;
}

std::uint16_t DcVoltageWordOf(std::int64_t mv) {
  CheckRange(kDcVoltageName, mv, kInt16Min, kInt16Max);
  // Going through int16 keeps the two's complement bits: -1000 becomes 64536 (0xFC18).
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(mv));
}

std::uint16_t DcCurrentWordOf(std::int64_t ua) {
  CheckRange(kDcCurrentName, ua, 0, kUint16Max);
  return static_cast<std::uint16_t>(ua);
}

std::optional<std::uint16_t> TvccMillivoltsOf(double volts) {
  const double mv = std::round(volts * 1000.0);
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(mv >= 0) || mv > static_cast<double>(kUint16Max)) return std::nullopt;
  return static_cast<std::uint16_t>(mv);
}

}  // namespace velmax
