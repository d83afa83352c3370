// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/program_assembler.h"

namespace norvane {

// Copies each block into a buffer sized to the announced total and counts the bytes still missing,
// so blocks after the first may come in any order, overlap or repeat.
ProgramAssembler::Result ProgramAssembler::Accept(std::uint32_t total, std::uint32_t offset,
                                                  const std::uint8_t* bytes, std::uint32_t length) {
  // Testing offset first keeps total - offset from wrapping below zero.
  if (total > kMaxProgram || offset > total || length > total - offset) return Result::kRefused;
  if (offset == 0) {
    program_.assign(total, '\0');
    received_.assign(total, false);
    missing_ = total;
    active_ = true;
  } else if (!active_ || program_.size() != total) {
    return Result::kRefused;  // no program of that length has been started
  }
  for (std::uint32_t i = 0; i < length; ++i) {
    program_[offset + i] = static_cast<char>(bytes[i]);
    if (!received_[offset + i]) {
      received_[offset + i] = true;
      --missing_;
    }
  }
  // A total of zero completes at once.
  if (missing_ != 0) return Result::kIncomplete;
  active_ = false;
  return Result::kComplete;
}

}  // namespace norvane
