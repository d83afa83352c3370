// SPDX-License-Identifier: GPL-3.0-or-later
// The address parser of the network settings: exactly four decimal octets 0-255 separated by
// three dots, spaces and tabs around the whole allowed. Anything else is refused, because a
// wrong address written into an instrument takes it off the network.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmax {

using DottedQuad = std::array<std::uint8_t, 4>;

// On success fills *out (first octet first) and returns true; otherwise leaves *out alone.
bool ParseDottedQuad(const std::string& text, DottedQuad* out);

}  // namespace velmax
