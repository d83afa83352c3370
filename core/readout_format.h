// SPDX-License-Identifier: GPL-3.0-or-later
// The live readouts of the status reply as the "实时测量" panel shows them: caption, format
// and unit of each of the eight readings, and the grey raw readings beside them. The window's
// labels and the command line's status print the same texts.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/language.h"

namespace velmax {

struct ReadoutRow {
  std::string_view caption;     // "CH1电压："
  std::string_view format;      // printf format of the label, unit included
  std::string_view unit;        // the unit alone
  std::string_view key;         // the command line's JSON key
  std::string_view ascii_unit;  // the unit in ASCII, as the readout log names it ("kOhm")
};

constexpr int kReadoutCount = 8;  // Readings[0..7]; Readings[8..9] are not shown
constexpr std::array<ReadoutRow, kReadoutCount> kReadoutRows = {{
    {VX_TEXT("CH1电压："), "%8.3fV", "V", "ch1_voltage", "V"},
    {VX_TEXT("CH2电压："), "%8.3fV", "V", "ch2_voltage", "V"},
    {VX_TEXT("负载电压："), "%8.2fV", "V", "load_voltage", "V"},
    {VX_TEXT("负载电流："), "%8.2fmA", "mA", "load_current", "mA"},
    {VX_TEXT("TVCC电压："), "%8.3fV", "V", "tvcc_voltage", "V"},
    {VX_TEXT("TVCC电流："), "%8.3fmA", "mA", "tvcc_current", "mA"},
    {VX_TEXT("NTC电阻："), "%8.3fKΩ", "KΩ", "ntc_resistance", "kOhm"},
    {VX_TEXT("NTC温度："), "%8.2f℃", "℃", "ntc_temperature", "degC"},
}};

// Room for any text below, its terminating zero included (a float's "%8.3f" is at most 44
// characters, a unit at most 3 bytes of UTF-8).
constexpr std::size_t kReadoutTextBytes = 64;

// The label text of reading `index` (0-7) for `value`.
std::string FormatReadout(int index, float value);
// The grey raw reading beside it: "%8.1f".
std::string FormatRawReadout(float value);
// The same texts written into `out` (kReadoutTextBytes), for a caller that shows thousands of
// readings a second and allocates only for a text that changed; an index out of range writes
// an empty text.
void FormatReadoutInto(int index, float value, char (&out)[kReadoutTextBytes]);
void FormatRawReadoutInto(float value, char (&out)[kReadoutTextBytes]);

}  // namespace velmax
