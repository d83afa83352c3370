// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the state file that --state keeps: the calibration block and the network
// settings, so that they survive a restart of norvane-sim as they survive a power cycle of
// the instrument. One line per item, 16-bit words in hexadecimal:
//   norvane-sim state 1
//   calib <232 words of 0xC000-0xC0E7>
//   network <10 words of 0xFF0B-0xFF14>
#pragma once

#include <string>

#include "sim/instrument.h"

namespace norvane {

std::string FormatState(const PersistentState& state);
// Refuses anything but the exact layout above, with a message saying what is wrong.
bool ParseState(const std::string& text, PersistentState* state, std::string* error);

}  // namespace norvane
