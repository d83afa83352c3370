// SPDX-License-Identifier: GPL-3.0-or-later
// One Lua 5.4 state as the instrument holds it. Lua text arrives from the network, so the state
// is a sandbox: only the base (without file access and binary chunks), string, table, math and
// utf8 libraries; an instruction budget per run stops ordinary endless loops, and an allocation
// cap stops memory bombs. `print` hands its text, ending CR LF, to the print sink as one piece.
// What the budget cannot stop (finalizers run with hooks off, long C calls such as pattern
// matching) is stopped by LuaHost, which runs this state in a child process.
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
  // CPU time one run may take in its child process before the child is killed (and the state
  // starts afresh). Nothing inside Lua can catch or dodge it.
  std::uint32_t cpu_ms = 2000;
  // While a run waits, this descriptor becoming readable (the program's signalfd) kills the
  // run at once, so a stop signal is never held up by Lua. -1: none.
  int interrupt_fd = -1;
};

class LuaInterpreter {
 public:
  LuaInterpreter(PrintSink* sink, const LuaLimits& limits);
  ~LuaInterpreter();
  LuaInterpreter(const LuaInterpreter&) = delete;
  LuaInterpreter& operator=(const LuaInterpreter&) = delete;

  // Compiles and runs a chunk in the one state; an error is printed as "error: ..." and
  // false is returned. Functions the chunk defines stay for later commands.
  bool Run(const std::string& text, const char* chunk_name);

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
