// SPDX-License-Identifier: GPL-3.0-or-later
// The output panel's values as the words that go to the instrument, with the refusals of
// values that do not fit their register. A refused value is never cut to 16 bits: a wrapped
// level drives something else into the user's circuit. The window's output panel and the
// command line both read their values through these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/generator_block.h"
#include "core/language.h"

namespace velmax {

// A refused output value; what() is the message for the user (UTF-8). Nothing was sent.
class OutputRangeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr std::array<std::string_view, 4> kWaveTypeItems = {
    VX_TEXT("0-无波形"), VX_TEXT("1-正弦波"), VX_TEXT("2-方波"), VX_TEXT("3-三角波")};
constexpr std::array<std::string_view, 14> kTvccItems = {
    "0", "1.2", "1.5", "1.8", "2.5", "2.8", "3.0", "3.3", "3.6", "3.9", "4.2", "4.5", "4.8", "5.0"};

constexpr std::string_view kDcVoltageName = VX_TEXT("直流电压（mV）");
constexpr std::string_view kDcCurrentName = VX_TEXT("直流电流（uA）");

// "<what>：<value> 超出范围 <minimum> ～ <maximum>，未输出。"
std::string OutOfRangeText(std::string_view what, std::int64_t value, std::int64_t minimum,
                           std::int64_t maximum);
// "<what>：“<text>”不是有效的整数，未输出。"
std::string NotAnIntegerText(std::string_view what, std::string_view text);

// high = offset + Vpp / 2 and low = offset - Vpp / 2 (division truncating toward zero); both
// levels and the duty must fit signed 16 bits, else OutputRangeError.
GeneratorSettings GeneratorFromValues(int type_index, std::int64_t vpp_mv, std::int64_t offset_mv,
                                      std::int32_t frequency_hz, std::int64_t duty,
                                      std::uint8_t run);

// The word for 0x0081 (signed mV, -32768 to 32767) and for 0x0083 (uA, 0 to 65535), or
// OutputRangeError.
std::uint16_t DcVoltageWordOf(std::int64_t mv);
std::uint16_t DcCurrentWordOf(std::int64_t ua);

// A TVCC voltage in millivolts, rounded to the nearest millivolt in double precision ("3.3"
// is 3300, not the 3299 that single precision truncated would give); nothing outside the
// register.
std::optional<std::uint16_t> TvccMillivoltsOf(double volts);

}  // namespace velmax
