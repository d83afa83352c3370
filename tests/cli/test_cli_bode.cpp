// SPDX-License-Identifier: GPL-3.0-or-later
// velmax-cli bode against norvane-sim with a first-order circuit between the DAC and CH2: the
// corner, the phase there and the slope a decade above it; the CSV and JSON it writes; the
// values it refuses before anything is sent, and a generator block the instrument refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/json_value.h"
#include "tests/support/sim_process.h"

namespace {

using velmax::testing::CliResult;
using velmax::testing::JsonReader;
using velmax::testing::JsonValue;
using velmax::testing::RunCliProcess;
using velmax::testing::SimProcess;

constexpr double kCornerHz = 1000;

std::string Udp(const SimProcess& sim) { return "127.0.0.1:" + std::to_string(sim.Port()); }

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name + "-" + std::to_string(getpid());
}

const JsonValue* PointAt(const JsonValue& points, double hz) {
  for (const JsonValue& p : points.items) {
    if (p.Get("frequency_hz")->number == hz) return &p;
  }
  return nullptr;
}

TEST(CliBode, FindsTheCornerOfTheSimulatedFirstOrderCircuits) {
  struct Case {
    const char* dut;
    double phase_at_corner;
    double decade_hz;  // a decade from the corner into the stop band
  } cases[] = {{"rc-lowpass:1000", -45, 10000}, {"rc-highpass:1000", 45, 100}};
  for (const Case& c : cases) {
    SimProcess sim({"--dut", c.dut});
    ASSERT_TRUE(sim.Running()) << c.dut;
    const std::string csv = TempPath("bode.csv");
    // 31 log points over three decades play 100, 1000 and 10000 Hz exactly.
    const CliResult result =
        RunCliProcess({"--udp", Udp(sim), "--json", "bode", "--start", "100", "--stop", "100k",
                       "--points", "31", "--log", "--vpp", "4000", "-o", csv});
    ASSERT_EQ(result.exit_code, 0) << c.dut << result.err;
    const auto json = JsonReader::Parse(result.out);
    ASSERT_TRUE(json.has_value()) << result.out;
    const JsonValue* corner = json->Get("corner");
    ASSERT_TRUE(corner && corner->Get("frequency_hz")) << result.out;
    EXPECT_NEAR(corner->Get("frequency_hz")->number, kCornerHz, 0.03 * kCornerHz) << c.dut;
    EXPECT_NEAR(corner->Get("phase_deg")->number, c.phase_at_corner, 3.0) << c.dut;
    const JsonValue* points = json->Get("points");
    ASSERT_TRUE(points);
    EXPECT_EQ(points->items.size(), 31u);
    const JsonValue* decade = PointAt(*points, c.decade_hz);
    ASSERT_TRUE(decade) << c.decade_hz;
    EXPECT_NEAR(decade->Get("gain_db")->number, -20.0, 1.0) << c.dut;

    std::ifstream file(csv);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    std::remove(csv.c_str());
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "frequency_hz,gain_db,phase_deg,reference_v,response_v,rate,depth");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 32) << text;
  }
}

TEST(CliBode, PlainTextHasOneLinePerPointAndTheCorner) {
  SimProcess sim({"--dut", "rc-lowpass:2000"});
  ASSERT_TRUE(sim.Running());
  const CliResult result = RunCliProcess(
      {"--udp", Udp(sim), "bode", "--start", "500", "--stop", "8000", "--points", "5", "--linear"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::istringstream lines(result.out);
  std::vector<std::string> read;
  for (std::string line; std::getline(lines, line);) read.push_back(line);
  ASSERT_EQ(read.size(), 6u) << result.out;
  EXPECT_NE(read[0].find("500 Hz"), std::string::npos) << read[0];
  EXPECT_NE(read[4].find("8000 Hz"), std::string::npos) << read[4];
  EXPECT_EQ(read[5].rfind("-3 dB: ", 0), 0u) << read[5];
}

TEST(CliBode, BadValuesAreNamedAndNothingIsSent) {
  struct Case {
    std::vector<std::string> options;
    const char* named;
  } cases[] = {{{"--start", "1000", "--stop", "1000"}, "1000"},
               {{"--start", "5k", "--stop", "100"}, "5000"},
               {{"--stop", "200k"}, "200k"},
               {{"--start", "0.5"}, "0.5"},
               {{"--points", "1"}, "1"},
               {{"--points", "1001"}, "1001"},
               {{"--vpp", "30000"}, "30000"},
               {{"--log", "--linear"}, "--linear"}};
  // Nobody listens at the discard port: a command that sent anything would wait for an answer
  // and exit 3, not 2.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--udp", "127.0.0.1:9", "bode"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliResult result = RunCliProcess(args);
    EXPECT_EQ(result.exit_code, 2) << c.named << result.err;
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
  }
}

TEST(CliBode, ARefusedOrUnansweredGeneratorBlockEndsTheSweepKeepingThePointsSoFar) {
  // The third generator block of the sweep is refused, or its answer is lost as on a pulled
  // cable: two points stand and the step is named with its frequency.
  struct Case {
    const char* fault;
    int exit_code;
    const char* said;
  } cases[] = {{"exception:3@fn=10,reg=256,nth=3", 4, "exception code 3"},
               {"drop@fn=10,reg=256,nth=3", 3, "no answer"}};
  for (const Case& c : cases) {
    SimProcess sim({"--dut", "rc-lowpass:1000", "--fault", c.fault});
    ASSERT_TRUE(sim.Running());
    const CliResult result = RunCliProcess(
        {"--udp", Udp(sim), "bode", "--start", "100", "--stop", "10000", "--points", "3"});
    EXPECT_EQ(result.exit_code, c.exit_code) << c.fault << result.err;
    EXPECT_NE(result.err.find("10000 Hz"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("    100 Hz"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("   1000 Hz"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("10000 Hz"), std::string::npos) << result.out;

    // With --json a failure prints nothing on standard output; -o keeps the two points.
    SimProcess again({"--dut", "rc-lowpass:1000", "--fault", c.fault});
    ASSERT_TRUE(again.Running());
    const std::string file =
        std::string(::testing::TempDir()) + "velmax_bode_cut_" + std::to_string(getpid()) + ".csv";
    const CliResult json = RunCliProcess({"--udp", Udp(again), "--json", "bode", "--start", "100",
                                          "--stop", "10000", "--points", "3", "-o", file});
    EXPECT_EQ(json.exit_code, c.exit_code) << c.fault << json.err;
    EXPECT_EQ(json.out, "") << c.fault;
    EXPECT_NE(json.err.find(c.said), std::string::npos) << json.err;
    std::ifstream in(file);
    const std::string csv((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3) << csv;  // the header and two points
    std::remove(file.c_str());
  }
}

}  // namespace
