// SPDX-License-Identifier: GPL-3.0-or-later
// The items of the output panel's boxes and the values of its preset buttons.
#pragma once

#include <QStringList>
#include <array>

namespace velmax {

QStringList WaveTypeItems();                           // "0-无波形" ... "3-三角波"
QStringList StepItems(int first, int last, int step);  // first, first + step, ... last
QStringList FrequencyItems();                          // 0 ... 100000 Hz, 29 items
QStringList SqrCountItems();                           // "无限（循环输出）", 1-10, 20-90
QStringList TvccItems();                               // "0" ... "5.0" V

// The captions of the preset buttons, in mV and uA.
constexpr std::array<int, 31> kDcVoltagePresets = {
    -12000, -11000, -10000, -9000, -8000, -7000, -6000, -5000, -4000, -3000, -2000,
    -1000,  -500,   -200,   -100,  0,     100,   200,   500,   1000,  2000,  3000,
    4000,   5000,   6000,   7000,  8000,  9000,  10000, 11000, 12000};
constexpr std::array<int, 31> kDcCurrentPresets = {
    0,     100,   200,   300,   400,   500,   600,   700,   800,   900,   1000,
    2000,  3000,  4000,  5000,  6000,  7000,  8000,  9000,  10000, 11000, 12000,
    13000, 14000, 15000, 16000, 17000, 18000, 19000, 20000, 21000};

}  // namespace velmax
