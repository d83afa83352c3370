// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's Lua 5.4 interpreter. Lua text arrives from the network, so the state is a
// sandbox: only the base (without file access and binary chunks), string, table, math and
// utf8 libraries; an instruction budget per run stops endless loops, and an allocation cap
// stops memory bombs. `print` hands its text, ending CR LF, to the print sink as one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct lua_State;

namespace norvane {

class PrintSink {
 public:
  virtual ~PrintSink() = default;
  // One printed line, bytes as the Lua string holds them, CR LF included.
  virtual void Print(const std::string& bytes) = 0;
};

struct LuaLimits {
  std::uint64_t instructions = 20000000;  // per run of a command or program
  std::size_t memory_bytes = 16u << 20;
};

class LuaHost {
 public:
  LuaHost(PrintSink* sink, const LuaLimits& limits);
  ~LuaHost();
  LuaHost(const LuaHost&) = delete;
  LuaHost& operator=(const LuaHost&) = delete;

  // Compiles and runs a chunk in the one state; an error is printed as "error: ..." and
  // false is returned. Functions the chunk defines stay for later commands.
  bool Run(const std::string& text, const char* chunk_name);
  // Throws the state away and starts a fresh one with the default functions.
  void Reset();

  // Used by the C callbacks of the state.
  void PrintLine(const std::string& bytes);
  bool OverBudget() const { return over_budget_; }
  void CountInstructions(lua_State* state);
  void* Allocate(void* block, std::size_t old_size, std::size_t new_size);

 private:
  void Open();
  void Close();

  PrintSink* sink_;
  LuaLimits limits_;
  lua_State* state_ = nullptr;
  std::size_t allocated_ = 0;
  std::uint64_t executed_ = 0;
  bool over_budget_ = false;
};

}  // namespace norvane
