// SPDX-License-Identifier: GPL-3.0-or-later
// Gathers the blocks of a Lua program (function 64H): every block names the total length and
// its offset; the program is complete once every byte of the total has arrived. A block with
// offset 0 starts a new program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvane {

class ProgramAssembler {
 public:
  static constexpr std::uint32_t kMaxProgram = 1u << 20;

  enum class Result { kIncomplete, kComplete, kRefused };

  Result Accept(std::uint32_t total, std::uint32_t offset, const std::uint8_t* bytes,
                std::uint32_t length);
  // The completed program; valid after kComplete until the next block.
  const std::string& Program() const { return program_; }

 private:
  std::string program_;
  std::vector<bool> received_;
  std::uint32_t missing_ = 0;
  bool active_ = false;
};

}  // namespace norvane
