// SPDX-License-Identifier: GPL-3.0-or-later
// CRC-32 (the reflected 0xEDB88320 polynomial of zip and Ethernet) of a firmware image, logged
// when an upgrade starts so that the user can tell which image went into an instrument.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmax {

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t n);

}  // namespace velmax
