// SPDX-License-Identifier: GPL-3.0-or-later
// The DAC generator's settings and the ten registers from 0x0100 that carry them to the
// instrument in one 10H write.
#pragma once

#include <array>
#include <cstdint>

namespace velmax {

struct GeneratorSettings {
  std::uint8_t type = 0;       // item index of the wave type box, low 8 bits (-1 gives 255)
  std::int16_t high = 0;       // mV
  std::int16_t low = 0;        // mV
  std::int32_t frequency = 0;  // Hz
  std::int16_t duty = 0;
  std::uint8_t run = 0;  // 1 plays the waveform, 0 stops it
};

constexpr int kGeneratorWords = 10;
using GeneratorBlock = std::array<std::uint16_t, kGeneratorWords>;

// Word 0 is always 1 and words 7 and 8 (a spare 32-bit field) always 0. The low level goes
// before the high level, and the frequency's high word before its low word.
GeneratorBlock GeneratorBlockWords(const GeneratorSettings& settings);

}  // namespace velmax
