// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual instrument's Lua sandbox: what the instruction budget cannot stop is stopped by
// the child process's CPU limit, the state works again afterwards, and a stop signal ends the
// simulator in the middle of a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/request_builder.h"
#include "sim/lua_host.h"
#include "support/recording_sink.h"
#include "support/sim_process.h"
#include "support/udp_peer.h"

namespace velmax::testing {
namespace {

class Prints : public norvane::PrintSink {
 public:
  void Print(const std::string& bytes) override { lines.push_back(bytes); }
  std::vector<std::string> lines;
};

TEST(LuaSandbox, RunsThatEscapeTheInstructionBudgetAreKilledAndTheStateRecovers) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      // Lua turns hooks off while finalizers run.
      {"finalizer",
       "setmetatable({}, {__gc = function() while true do end end}) "
       "collectgarbage()"},
      // load's protected parse would swallow the budget error of its reader.
      {"reader", "while true do load(function() while true do end end) end"},
      // One C call that no hook interrupts.
      {"pattern", "string.find(('a'):rep(800), '.-.-.-b')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prints prints;
    norvane::LuaLimits limits;
    limits.instructions = 200000;
    limits.cpu_ms = 300;
    norvane::LuaHost lua(&prints, limits);
    ASSERT_TRUE(lua.Run("function kept() print('kept') end", "=program"));
    EXPECT_FALSE(lua.Run(c.text, "=command"));
    ASSERT_FALSE(prints.lines.empty());
    EXPECT_EQ(prints.lines.back().rfind("error: ", 0), 0u) << prints.lines.back();
    // The next run works, in a fresh state where the child was killed.
    prints.lines.clear();
    EXPECT_TRUE(lua.Run("print(1 + 1)", "=command"));
    EXPECT_EQ(prints.lines, std::vector<std::string>{"2\r\n"});
  }
}

TEST(LuaSandbox, FunctionsAndPrintsSurviveBetweenRunsOfTheChildState) {
  Prints prints;
  norvane::LuaHost lua(&prints, norvane::LuaLimits{});
  ASSERT_TRUE(lua.Run("n = 0 function bump() n = n + 1 print('n', n) end", "=program"));
  lua.Run("bump()", "=command");
  lua.Run("bump()", "=command");
  EXPECT_EQ(prints.lines, (std::vector<std::string>{"n\t1\r\n", "n\t2\r\n"}));
  EXPECT_EQ(lua.Starts(), 1);
  lua.Reset();
  prints.lines.clear();
  lua.Run("print(bump, test_gpio ~= nil)", "=command");
  EXPECT_EQ(prints.lines, std::vector<std::string>{"nil\ttrue\r\n"});
}

TEST(LuaSandbox, SigtermEndsTheSimulatorDuringALuaRun) {
  UdpPeer console;
  SimProcess sim({"--print-port", std::to_string(console.Port())});
  ASSERT_NE(sim.Port(), 0);
  UdpPeer peer;
  RecordingSink sink;
  ExchangeInFlight in_flight;
  RequestBuilder builder(sink, in_flight);
  // Runs for minutes inside one C call; only the CPU limit (2 s) would end it otherwise.
  const std::string text = "print('started') string.find(('a'):rep(800), '.-.-.-b')";
  builder.Request65H(reinterpret_cast<const std::uint8_t*>(text.data()),
                     static_cast<std::uint32_t>(text.size()));
  peer.SendTo("127.0.0.1", sim.Port(), sink.Frames().at(0).bytes);
  ASSERT_TRUE(peer.Receive().has_value());  // the acknowledgement
  const auto started = console.Receive();
  ASSERT_TRUE(started.has_value());  // the run is under way
  EXPECT_EQ(sim.Stop(), 0);
  // Interrupted, not run to its CPU limit: no error line came before the program ended.
  EXPECT_FALSE(console.Receive(std::chrono::milliseconds(0)).has_value());
}

}  // namespace
}  // namespace velmax::testing
