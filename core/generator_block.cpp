// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/generator_block.h"

namespace velmax {

GeneratorBlock GeneratorBlockWords(const GeneratorSettings& settings) {
  const auto frequency = static_cast<std::uint32_t>(settings.frequency);
  return {
      1,
      settings.type,
      static_cast<std::uint16_t>(settings.low),
      static_cast<std::uint16_t>(settings.high),
      static_cast<std::uint16_t>(frequency >> 16),
      static_cast<std::uint16_t>(frequency & 0xFFFF),
      static_cast<std::uint16_t>(settings.duty),
      0,
      0,
      settings.run,
  };
}

}  // namespace velmax
