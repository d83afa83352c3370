// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration window's points: which box, button, raw reading and register each one
// has. The window builds its controls from these tables and connects each button to its row,
// so the layout and the procedures cannot disagree.
#pragma once

#include <cstdint>

#include "calibration/calibration_window.h"
#include "core/language.h"

namespace velmax {

// Indexes of RawReadings (registers 0x0040-0x004D).
enum RawIndex : int {
  kRawCh1,
  kRawCh2,
  kRawLoadVolt,
  kRawLoadCurr,
  kRawTvccVolt,
  kRawTvccCurr,
  kRawNtc
};

struct CalibInputPoint {
  const char* row_label;  // label of the quantity's row
  const char* button;     // object name of the point's button
  const char* caption;
  int n;            // point number within the quantity
  const char* box;  // object name of the reference box
  const char* default_text;
  int raw;             // RawIndex of the raw reading taken as x
  std::uint16_t reg;   // first of the point's four registers
  const char* prefix;  // of the log line
};

// One row per point, in the order of the tab; each row's button writes that row
// (WriteInputPoint).
inline constexpr CalibInputPoint kInputPoints[24] = {
    {VX_TEXT("CH1电压(V)"), "ButtonWriteCH1", VX_TEXT("校准点1"), 1, "EditCH1Volt_X1", "0", kRawCh1,
     0xC000, VX_TEXT("CH1电压校准点")},
    {VX_TEXT("CH1电压(V)"), "Button1", VX_TEXT("校准点2"), 2, "EditCH1Volt_X2", "10.0", kRawCh1,
     0xC004, VX_TEXT("CH1电压校准点")},
    {VX_TEXT("CH2电压(V)"), "Button2", VX_TEXT("校准点1"), 1, "EditCH2Volt_X1", "0", kRawCh2,
     0xC040, VX_TEXT("CH2电压校准点")},
    {VX_TEXT("CH2电压(V)"), "Button3", VX_TEXT("校准点2"), 2, "EditCH2Volt_X2", "10.0", kRawCh2,
     0xC044, VX_TEXT("CH2电压校准点")},
    {VX_TEXT("负载电压(V)"), "Button4", VX_TEXT("校准点1"), 1, "EditLoadVolt1", "0", kRawLoadVolt,
     0xC080, VX_TEXT("负载电压校准点")},
    {VX_TEXT("负载电压(V)"), "Button5", VX_TEXT("校准点2"), 2, "EditLoadVolt2", "10.0",
     kRawLoadVolt, 0xC084, VX_TEXT("负载电压校准点")},
    {VX_TEXT("负载电流1(120mA档)"), "Button6", VX_TEXT("第1点"), 1, "EditLoadCurr1_X1", "0",
     kRawLoadCurr, 0xC088, VX_TEXT("负载电流1校准点")},
    {VX_TEXT("负载电流1(120mA档)"), "Button7", VX_TEXT("第2点"), 2, "EditLoadCurr1_X2", "10.0",
     kRawLoadCurr, 0xC08C, VX_TEXT("负载电流1校准点")},
    {VX_TEXT("负载电流1(120mA档)"), "Button30", VX_TEXT("第3点"), 3, "EditLoadCurr1_X3", "0",
     kRawLoadCurr, 0xC090, VX_TEXT("负载电流1校准点")},
    {VX_TEXT("负载电流1(120mA档)"), "Button31", VX_TEXT("第4点"), 4, "EditLoadCurr1_X4", "10.0",
     kRawLoadCurr, 0xC094, VX_TEXT("负载电流1校准点")},
    {VX_TEXT("负载电流2(1200mA档)"), "Button32", VX_TEXT("第1点"), 1, "EditLoadCurr2_X1", "0",
     kRawLoadCurr, 0xC098, VX_TEXT("负载电流2校准点")},
    {VX_TEXT("负载电流2(1200mA档)"), "Button33", VX_TEXT("第2点"), 2, "EditLoadCurr2_X2", "10.0",
     kRawLoadCurr, 0xC09C, VX_TEXT("负载电流2校准点")},
    {VX_TEXT("负载电流2(1200mA档)"), "Button34", VX_TEXT("第3点"), 3, "EditLoadCurr2_X3", "0",
     kRawLoadCurr, 0xC0A0, VX_TEXT("负载电流2校准点")},
    {VX_TEXT("负载电流2(1200mA档)"), "Button35", VX_TEXT("第4点"), 4, "EditLoadCurr2_X4", "10.0",
     kRawLoadCurr, 0xC0A4, VX_TEXT("负载电流2校准点")},
    {VX_TEXT("TVCC电流(mA)"), "Button28", VX_TEXT("第1点"), 1, "EditTVCCCurr_X1", "0", kRawTvccCurr,
     0xC0B0, VX_TEXT("TVCC电流校准点")},
    {VX_TEXT("TVCC电流(mA)"), "Button29", VX_TEXT("第2点"), 2, "EditTVCCCurr_X2", "10.0",
     kRawTvccCurr, 0xC0B4, VX_TEXT("TVCC电流校准点")},
    {VX_TEXT("TVCC电流(mA)"), "Button36", VX_TEXT("第3点"), 3, "EditTVCCCurr_X3", "0", kRawTvccCurr,
     0xC0B8, VX_TEXT("TVCC电流校准点")},
    {VX_TEXT("TVCC电流(mA)"), "Button37", VX_TEXT("第4点"), 4, "EditTVCCCurr_X4", "10.0",
     kRawTvccCurr, 0xC0BC, VX_TEXT("TVCC电流校准点")},
    {VX_TEXT("TVCC电压(V)"), "Button8", VX_TEXT("校准点1"), 1, "EditTVCCVolt1", "0", kRawTvccVolt,
     0xC0A8, VX_TEXT("TVCC电压校准点")},
    {VX_TEXT("TVCC电压(V)"), "Button9", VX_TEXT("校准点2"), 2, "EditTVCCVolt2", "10.0",
     kRawTvccVolt, 0xC0AC, VX_TEXT("TVCC电压校准点")},
    {VX_TEXT("NTC标定电阻(KΩ)"), "Button16", VX_TEXT("校准点1"), 1, "EditNTCRes1", "0", kRawNtc,
     0xC0D8, VX_TEXT("NTC电阻准点")},
    {VX_TEXT("NTC标定电阻(KΩ)"), "Button11", VX_TEXT("校准点2"), 2, "EditNTCRes2", "0.02", kRawNtc,
     0xC0DC, VX_TEXT("NTC电阻准点")},
    {VX_TEXT("NTC标定电阻(KΩ)"), "Button39", VX_TEXT("校准点3"), 3, "EditNTCRes3", "10.0", kRawNtc,
     0xC0E0, VX_TEXT("NTC电阻准点")},
    {VX_TEXT("NTC标定电阻(KΩ)"), "Button40", VX_TEXT("校准点4"), 4, "EditNTCRes4", "100.0", kRawNtc,
     0xC0E4, VX_TEXT("NTC电阻准点")},
};

// Where each group's rows start in kInputPoints.
enum InputRow : int {
  kRowCh1 = 0,
  kRowCh2 = 2,
  kRowLoadVolt = 4,
  kRowLoadCurr1 = 6,
  kRowLoadCurr2 = 10,
  kRowTvccCurr = 14,
  kRowTvccVolt = 18,
  kRowNtc = 20,
};

struct CalibOutputBlock {
  const char* label;       // block label
  const char* unit_label;  // label of the Y column
  const char* setting_caption;
  int points;
  const char* x_boxes[4];
  const char* x_defaults[4];
  const char* y_boxes[4];
  const char* y_defaults[4];
  const char* set_buttons[4];
  const char* write_button;
  std::uint16_t code_reg;   // where "设置TVCC"/"设置DAC" sends the code
  std::uint16_t block_reg;  // where "写入" writes the points
  bool integer_points;      // Dac10V / Dac20mA: signed 16-bit integers; TVCCSet: singles
};

inline constexpr CalibOutputBlock kTvccBlock = {VX_TEXT("校准TVCC设置（0-127）电压"),
                                                VX_TEXT("实测电压(V)"),
                                                VX_TEXT("设置TVCC"),
                                                2,
                                                {"EditTVCC_X1", "EditTVCC_X2"},
                                                {"127", "36"},
                                                {"EditTVCC_Y1", "EditTVCC_Y2"},
                                                {"1.26", "4.44"},
                                                {"Button15", "Button18"},
                                                "ButtonWriteCalibTVCC",
                                                0x0084,
                                                0xC0C0,
                                                false};

inline constexpr CalibOutputBlock kDacVoltBlock = {
    VX_TEXT("校准DAC(0-4095)输出电压"),
    VX_TEXT("实测电压（mV)"),
    VX_TEXT("设置DAC"),
    4,
    {"EditDACVolt_X1", "EditDACVolt_X2", "EditDACVolt_X3", "EditDACVolt_X4"},
    {"500", "1500", "2500", "3500"},
    {"EditDACVolt_Y1", "EditDACVolt_Y2", "EditDACVolt_Y3", "EditDACVolt_Y4"},
    {"0", "0", "0", "0"},
    {"Button19", "Button21", "Button23", "Button25"},
    "ButtonDACVolt",
    0x0080,
    0xC0C8,
    true};

inline constexpr CalibOutputBlock kDacCurrBlock = {
    VX_TEXT("校准DAC（0-4095）输出电流"),
    VX_TEXT("实测电流 (uA)"),
    VX_TEXT("设置DAC"),
    4,
    {"EditDACCurr_X1", "EditDACCurr_X2", "EditDACCurr_X3", "EditDACCurr_X4"},
    {"300", "800", "2500", "3500"},
    {"EditDACCurr_Y1", "EditDACCurr_Y2", "EditDACCurr_Y3", "EditDACCurr_Y4"},
    {"0", "0", "0", "0"},
    {"Button22", "Button24", "Button26", "Button27"},
    "ButtonDACCurr",
    0x0082,
    0xC0D0,
    true};

}  // namespace velmax
