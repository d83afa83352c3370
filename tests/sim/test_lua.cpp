// SPDX-License-Identifier: GPL-3.0-or-later
// Lua on the instrument: printing, the sandbox, the instruction budget and program blocks.
#include <gtest/gtest.h>

#include <string>

#include "sim_bench.h"

namespace norvane::testing {
namespace {

// Sends Lua text to the simulated instrument and checks what it prints and how it replies. RunLua
// executes a text directly, while Request64H delivers a program in blocks that is loaded once the
// last block is in. Output and error messages are gathered in sim.prints.lines, which the tests
// clear between runs to see just the new lines. Globals stay in the Lua state of one SimBench, so
// a later text can use what an earlier one defined.
TEST(SimLua, PrintSendsTheStringBytesWithCrLf) {
  SimBench sim;
  // "你好" in GB18030, as the host encodes its Lua text: the bytes come back unchanged.
  const std::string hello = "print(\"\xC4\xE3\xBA\xC3\", 42)";
  sim.RunLua(hello);
  ASSERT_EQ(sim.prints.lines.size(), 1u);
  EXPECT_EQ(sim.prints.lines[0], "\xC4\xE3\xBA\xC3\t42\r\n");
}

TEST(SimLua, DefaultFunctionsPrintOneLineEach) {
  SimBench sim;
  for (const char* name : {"test_gpio", "test_ledout", "test_swd", "test_analog", "test_func5",
                           "test_func6", "test_func7", "test_func8"}) {
    SCOPED_TRACE(name);
    sim.prints.lines.clear();
    sim.RunLua(std::string(name) + "()");
    ASSERT_EQ(sim.prints.lines.size(), 1u);
    EXPECT_EQ(sim.prints.lines[0].rfind(name, 0), 0u);
    EXPECT_EQ(sim.prints.lines[0].substr(sim.prints.lines[0].size() - 2), "\r\n");
  }
}

TEST(SimLua, EndlessLoopsAreStoppedWithAnErrorPrinted) {
  // The second and fourth loops catch errors and start again, so an ordinary error that a script
  // can catch would not end them. The third is a tail call, which runs on without growing the
  // stack, so no stack overflow would stop it.
  for (const char* loop :
       {"while true do end", "while true do pcall(function() while true do end end) end",
        "local function f() return f() end f()",
        "repeat xpcall(function() while true do end end, print) until false"}) {
    SCOPED_TRACE(loop);
    SimBench sim;
    sim.RunLua(loop);
    ASSERT_FALSE(sim.prints.lines.empty());
    // The last line is examined because the xpcall loop passes print as its handler and may print
    // lines before the final error.
    EXPECT_NE(sim.prints.lines.back().find("error:"), std::string::npos);
    EXPECT_NE(sim.prints.lines.back().find("instruction limit"), std::string::npos);
    // The state still works afterwards.
    sim.prints.lines.clear();
    // The instruction budget must start afresh for each run; a used-up one would stop this short
    // text too.
    sim.RunLua("print(1 + 1)");
    EXPECT_EQ(sim.prints.lines, std::vector<std::string>{"2\r\n"});
  }
}

TEST(SimLua, SandboxOffersNoFilesProcessesModulesOrBinaryChunks) {
  SimBench sim;
  sim.RunLua("print(io, os, package, debug, require, dofile, loadfile, string.dump, coroutine)");
  ASSERT_EQ(sim.prints.lines.size(), 1u);
  EXPECT_EQ(sim.prints.lines[0], "nil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\tnil\r\n");

  sim.prints.lines.clear();
  // Escape 27 followed by "Lua" is how a precompiled chunk begins. load does not raise an error
  // but returns nil and a message, and print puts both on one line.
  sim.RunLua("print(load('\\27Lua\\84\\0'))");
  ASSERT_EQ(sim.prints.lines.size(), 1u);
  EXPECT_NE(sim.prints.lines[0].find("binary"), std::string::npos);

  sim.prints.lines.clear();
  // The loop asks for up to 1e9 strings of about a million bytes each. Any error will do here,
  // whichever limit is reached first.
  sim.RunLua("local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1e6) .. i end");
  ASSERT_EQ(sim.prints.lines.size(), 1u);
  EXPECT_NE(sim.prints.lines[0].find("error:"), std::string::npos);

  sim.prints.lines.clear();
  sim.RunLua(
      "print(string.format('%d', math.floor(7.5)), utf8.char(72), table.concat({1, 2}, ','))");
  EXPECT_EQ(sim.prints.lines, std::vector<std::string>{"7\tH\t1,2\r\n"});
}

TEST(SimLua, ProgramOf2500BytesInThreeBlocksIsLoadedIntoTheSameState) {
  SimBench sim;
  std::string program = "function greet() print('loaded ' .. #padding) end\n";
  program += "padding = '";
  // The 3 is for the closing quote and two newlines added below. With 61 bytes already in the
  // program, the padding is 2500 - 61 - 3 = 2436.
  const std::size_t padding = 2500 - program.size() - 3;
  program += std::string(padding, 'p');
  program += "'\n\n";
  ASSERT_EQ(program.size(), 2500u);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(program.data());
  // The arguments are total, offset and length: 1024 + 1024 + 452 = 2500.
  sim.host.Request64H(2500, 0, 1024, bytes);
  sim.host.Request64H(2500, 1024, 1024, bytes + 1024);
  sim.RunLua("print(greet)");  // not loaded before the last block
  EXPECT_EQ(sim.prints.lines, std::vector<std::string>{"nil\r\n"});
  sim.host.Request64H(2500, 2048, 452, bytes + 2048);
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x64, 0x00}));
  sim.prints.lines.clear();
  sim.RunLua("greet()");
  EXPECT_EQ(sim.prints.lines,
            std::vector<std::string>{"loaded " + std::to_string(padding) + "\r\n"});
}

TEST(SimLua, ProgramBlocksThatDoNotFitAreRefused) {
  SimBench sim;
  const std::uint8_t bytes[8] = {};
  sim.host.Request64H(100, 50, 8, bytes);  // nothing started
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0xE4, 0x03}));
  sim.host.Request64H(100, 0, 8, bytes);
  // The block would end at 96 + 8 = 104, past the announced 100 bytes.
  sim.host.Request64H(100, 96, 8, bytes);  // beyond the total
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0xE4, 0x03}));
  sim.host.Request64H(0, 0, 0, bytes);  // an empty program is complete at once
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x64, 0x00}));
}

TEST(SimLua, ProgramWithASyntaxErrorPrintsTheError) {
  SimBench sim;
  const std::string program = "function broken( print('x') end";
  sim.host.Request64H(static_cast<std::uint32_t>(program.size()), 0,
                      static_cast<std::uint32_t>(program.size()),
                      reinterpret_cast<const std::uint8_t*>(program.data()));
  // The acknowledgement covers the delivery of the program and not its syntax; the error arrives
  // as printed text.
  EXPECT_EQ(sim.link.reply, WithCrc({0x01, 0x64, 0x00}));
  ASSERT_EQ(sim.prints.lines.size(), 1u);
  EXPECT_EQ(sim.prints.lines[0].rfind("error: program:1:", 0), 0u);
}

}  // namespace
}  // namespace norvane::testing
