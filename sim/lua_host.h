// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's Lua interpreter, kept in a child process. The child holds the one Lua state
// (functions a program defines stay for later commands) and sends what it prints back over a
// pipe. The parent watches the child's CPU time during each run and kills it past
// LuaLimits::cpu_ms: a finalizer that loops with hooks off, a reader function inside load or
// a pattern match that runs for minutes in one C call are all stopped that way, and the next
// run starts a fresh state with the default functions. A readable LuaLimits::interrupt_fd
// (the simulator's stop signals) ends a run at once. The child dies with the thread that
// started it (norvane-sim has only one).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "sim/lua_interpreter.h"

namespace norvane {

class LuaHost {
 public:
  LuaHost(PrintSink* sink, const LuaLimits& limits);
  ~LuaHost();
  LuaHost(const LuaHost&) = delete;
  LuaHost& operator=(const LuaHost&) = delete;

  // Runs a chunk in the child's state and returns when it has finished, was killed or was
  // interrupted. Prints reach the sink as they arrive; an error is printed as "error: ..."
  // and false is returned.
  bool Run(const std::string& text, const char* chunk_name);
  // Throws the state away; the next run starts a fresh one with the default functions.
  void Reset();
  // The last run ended because the interrupt descriptor became readable.
  bool Interrupted() const { return interrupted_; }
  // Child processes started so far (a killed run costs one).
  int Starts() const { return starts_; }

 private:
  bool Start();
  void Stop();
  std::int64_t ChildCpuMs() const;
  // Reads what the child sent; false when the pipe closed. Sets *done when the run ended.
  bool Drain(bool* done, bool* ok);
  void PrintLine(const std::string& bytes);

  PrintSink* sink_;
  LuaLimits limits_;
  pid_t child_ = -1;
  clockid_t child_clock_{};
  int request_fd_ = -1;
  int reply_fd_ = -1;
  std::vector<char> received_;
  bool interrupted_ = false;
  int starts_ = 0;
};

}  // namespace norvane
