// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/lua_interpreter.h"

#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace norvane {
namespace {

constexpr int kHookEvery = 1000;  // instructions between two budget checks

// The functions an instrument offers out of the box; each prints one line.
constexpr const char* kDefaultFunctions = R"lua(
function test_gpio() print("test_gpio: D0-D9 loop-back OK") end
function test_ledout() print("test_ledout: LED outputs OK") end
function test_swd() print("test_swd: SWD interface OK") end
function test_analog() print("test_analog: analog inputs OK") end
function test_func5() print("test_func5: OK") end
function test_func6() print("test_func6: OK") end
function test_func7() print("test_func7: OK") end
function test_func8() print("test_func8: OK") end
)lua";

// The allocator's user pointer is the LuaInterpreter that Open passed to lua_newstate, so C
// functions and the hook find their host without a global or a registry entry.
LuaInterpreter* HostOf(lua_State* state) {
  void* host = nullptr;
  lua_getallocf(state, &host);
  return static_cast<LuaInterpreter*>(host);
}

void* AllocateThunk(void* host, void* block, size_t old_size, size_t new_size) {
  return static_cast<LuaInterpreter*>(host)->Allocate(block, old_size, new_size);
}

void CountHook(lua_State* state, lua_Debug*) { HostOf(state)->CountInstructions(state); }

// Joins the arguments with tabs and hands them over as one line: print(1, "a") gives "1\ta\r\n",
// print() just "\r\n". Passing the explicit length keeps zero bytes inside the text.
int PrintFunction(lua_State* state) {
  const int n = lua_gettop(state);
  luaL_Buffer line;
  luaL_buffinit(state, &line);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) luaL_addchar(&line, '\t');
    luaL_tolstring(state, i, nullptr);  // pushes the text of argument i
    luaL_addvalue(&line);
  }
  luaL_addstring(&line, "\r\n");
  luaL_pushresult(&line);
  size_t length = 0;
  const char* text = lua_tolstring(state, -1, &length);
  HostOf(state)->PrintLine(std::string(text, length));
  return 0;
}

// load with the mode forced to text: a binary chunk could break the interpreter's invariants.
int TextOnlyLoad(lua_State* state) {
  // Fixes the stack at four slots (chunk, name, mode, environment), so whatever lies above them
  // after the call is load's result.
  lua_settop(state, 4);
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_pushvalue(state, 1);
  lua_pushvalue(state, 2);
  lua_pushliteral(state, "t");
  // load takes a fourth argument as the chunk's environment even when it is nil, so it is passed
  // on only when it holds a value.
  const bool has_env = !lua_isnil(state, 4);
  if (has_env) lua_pushvalue(state, 4);
  lua_call(state, has_env ? 4 : 3, LUA_MULTRET);
  // A reader function runs inside load's protected parse, which would swallow the budget error.
  if (HostOf(state)->OverBudget()) return luaL_error(state, "instruction limit exceeded");
  return lua_gettop(state) - 4;
}

// pcall and xpcall must not swallow the budget error, or a loop around pcall runs forever.
int GuardedProtectedCall(lua_State* state) {
  // For pcall(f, 1, 2) this is 3. The original function goes below the arguments, and the call
  // consumes them all, so afterwards the whole stack is results.
  const int arguments = lua_gettop(state);
  lua_pushvalue(state, lua_upvalueindex(1));
  lua_insert(state, 1);
  lua_call(state, arguments, LUA_MULTRET);
  if (HostOf(state)->OverBudget()) return luaL_error(state, "instruction limit exceeded");
  return lua_gettop(state);
}

// The original function survives only as the wrapper's upvalue, which is how one
// GuardedProtectedCall can serve both pcall and xpcall. The library must be open before this runs.
void Wrap(lua_State* state, const char* name, lua_CFunction wrapper) {
  lua_getglobal(state, name);
  lua_pushcclosure(state, wrapper, 1);
  lua_setglobal(state, name);
}

}  // namespace

LuaInterpreter::LuaInterpreter(PrintSink* sink, const LuaLimits& limits)
    : sink_(sink), limits_(limits) {
  Open();
}

LuaInterpreter::~LuaInterpreter() { Close(); }

// Keeps allocated_ equal to the bytes Lua holds. With a limit of 1000 and 900 in use, growing a
// block from 100 to 150 gives 950 and passes; growing it to 250 gives 1050 and is refused, leaving
// the old block intact. Shrinking is never refused by the limit.
void* LuaInterpreter::Allocate(void* block, std::size_t old_size, std::size_t new_size) {
  if (block == nullptr) old_size = 0;  // then old_size is a type tag, not a size
  if (new_size == 0) {
    std::free(block);
    allocated_ -= old_size;
    return nullptr;
  }
  if (new_size > old_size && allocated_ - old_size + new_size > limits_.memory_bytes) {
    return nullptr;
  }
  void* grown = std::realloc(block, new_size);
  if (grown != nullptr) allocated_ = allocated_ - old_size + new_size;
  return grown;
}

// The count moves in steps of kHookEvery: a limit of 2500 trips at the third call, at 3000. The
// flag stays set until the next Run, so code that catches the error meets it again.
void LuaInterpreter::CountInstructions(lua_State* state) {
  executed_ += kHookEvery;
  if (executed_ > limits_.instructions) over_budget_ = true;
  if (over_budget_) luaL_error(state, "instruction limit exceeded");
}

void LuaInterpreter::PrintLine(const std::string& bytes) {
  if (sink_ != nullptr) sink_->Print(bytes);
}

void LuaInterpreter::Open() {
  // Must come before lua_newstate, which already allocates through Allocate.
  allocated_ = 0;
  state_ = lua_newstate(AllocateThunk, this);
  if (state_ == nullptr) std::abort();
  const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},
                                {LUA_STRLIBNAME, luaopen_string},
                                {LUA_TABLIBNAME, luaopen_table},
                                {LUA_MATHLIBNAME, luaopen_math},
                                {LUA_UTF8LIBNAME, luaopen_utf8}};
  for (const luaL_Reg& library : libraries) {
    luaL_requiref(state_, library.name, library.func, 1);
    lua_pop(state_, 1);
  }
  // The base library brings these two along, and both read files.
  for (const char* name : {"dofile", "loadfile"}) {
    lua_pushnil(state_);
    lua_setglobal(state_, name);
  }
  lua_getglobal(state_, LUA_STRLIBNAME);
  lua_pushnil(state_);
  lua_setfield(state_, -2, "dump");
  lua_pop(state_, 1);
  Wrap(state_, "load", TextOnlyLoad);
  Wrap(state_, "pcall", GuardedProtectedCall);
  Wrap(state_, "xpcall", GuardedProtectedCall);
  lua_register(state_, "print", PrintFunction);
  // Set after the libraries and wrappers, so only chunks started by Run use up the budget.
  lua_sethook(state_, CountHook, LUA_MASKCOUNT, kHookEvery);
  Run(kDefaultFunctions, "=defaults");
}

void LuaInterpreter::Close() {
  // lua_close may still run finalizers and frees through Allocate, so it needs this object's
  // members alive.
  if (state_ != nullptr) lua_close(state_);
  state_ = nullptr;
}

// Each chunk gets a fresh instruction budget, while globals and allocated memory carry over from
// earlier runs.
bool LuaInterpreter::Run(const std::string& text, const char* chunk_name) {
  executed_ = 0;
  over_budget_ = false;
  int status = luaL_loadbufferx(state_, text.data(), text.size(), chunk_name, "t");
  if (status == LUA_OK) status = lua_pcall(state_, 0, 0, 0);
  if (status == LUA_OK) return true;
  size_t length = 0;
  const char* message = lua_tolstring(state_, -1, &length);
  std::string line = "error: ";
  // The text is null for an error value that is neither string nor number, such as a table. It is
  // copied before the pop, after which Lua may free it.
  line += message != nullptr ? std::string(message, length) : std::string("(error object)");
  line += "\r\n";
  lua_pop(state_, 1);
  // Collects what the failed chunk left behind, so that after a memory error the next run has room
  // again.
  lua_gc(state_, LUA_GCCOLLECT);
  PrintLine(line);
  return false;
}

}  // namespace norvane
