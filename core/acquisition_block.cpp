// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/acquisition_block.h"

namespace velmax::scope {
namespace {

std::uint16_t Word(int value) { return static_cast<std::uint16_t>(value); }

}  // namespace

AcquisitionBlock BuildAcquisitionBlock(const AcquisitionSettings& s) {
  constexpr std::uint16_t kDc = 1;
  constexpr std::uint16_t kRun = 1;
  const std::uint16_t enables =
      static_cast<std::uint16_t>((s.ch1_enabled ? 1 : 0) | (s.ch2_enabled ? 2 : 0));
  return {Word(s.measuring_mode),
          kDc,
          kDc,
          Word(s.ch1_range),
          Word(s.ch2_range),
          0,
          0,
          Word(s.rate_index),
          Word(s.depth_index),
          Word(s.trigger_level),
          Word(s.trigger_position),
          Word(s.trigger_mode),
          Word(s.trigger_channel),
          Word(s.trigger_edge),
          enables,
          kRun};
}

}  // namespace velmax::scope
