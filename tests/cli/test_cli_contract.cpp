// SPDX-License-Identifier: GPL-3.0-or-later
// What scripts rely on, against norvane-sim: every text in English when English is chosen, the
// keys of each command's JSON whatever the flags (docs/json.md), the CSV of several captures
// as one table, and the command line's GNU habits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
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

// The process id in the name keeps test processes running at the same time off each other's files.
// Within one process the same name gives the same path again. TempDir() ends with a separator, so
// none is added.
std::string TempPath(const std::string& name) {
  return std::string(::testing::TempDir()) + "velmax_contract_" + std::to_string(getpid()) + "_" +
         name;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file. A child process started by the next statement therefore reads the whole text. An existing
// file is replaced, and binary mode writes the bytes unchanged.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Read the port only once the simulator is up: the tests first assert that Port() is not 0,
// otherwise each command would be pointed at port 0.
std::string Udp(const SimProcess& sim) { return "127.0.0.1:" + std::to_string(sim.Port()); }

// True as soon as one lead byte in the range turns up; empty and pure ASCII text give false.
bool HasChinese(const std::string& text) {
  // CJK ideographs and their punctuation are three-byte UTF-8 sequences led by 0xE3-0xE9.
  for (unsigned char c : text) {
    // The loop variable must be unsigned: as signed char these bytes would be negative and never
    // reach 0xE3. U+4E2D is E4 B8 AD and is caught by its first byte. The ohm sign (CE A9), the
    // degree sign (C2 B0) and a long dash (E2 80 94) pass, since continuation bytes stay below
    // 0xC0.
    if (c >= 0xE3 && c <= 0xE9) return true;
  }
  return false;
}

// A set, so the order of members in the output does not matter. A null pointer gives the empty
// set, and a missing object then shows up as a failed comparison that lists the expected keys, not
// as a crash.
std::set<std::string> Keys(const JsonValue* object) {
  std::set<std::string> keys;
  if (object == nullptr) return keys;
  for (const auto& [key, value] : object->members) keys.insert(key);
  return keys;
}

// regex_match must cover the whole text, so fractional seconds or a trailing Z fail: the offset
// has to be numeric, as in +08:00. Only the shape is checked, not whether the month or hour is in
// range. The pattern is compiled once and kept.
bool IsIsoTime(const std::string& text) {
  static const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  return std::regex_match(text, iso);
}

// Every command in English prints no Chinese, on either stream; the texts the instrument
// itself prints (Lua) are ASCII here. The upgrade runs over the simulator's pty.
TEST(CliEnglish, EveryCommandAndEveryHelpWithoutChinese) {
  // Picked before the simulator starts because both sides need the same number: the simulator
  // takes it as --print-port, and so does the lua run command below.
  const std::uint16_t print_port = velmax::testing::FreeUdpPort();
  // mkdtemp writes the unique name over the six X characters, so this has to be a writable array
  // and not a string literal. The folder exists before any path below it is built.
  char folder_template[] = "/tmp/velmax-contract-XXXXXX";
  const std::string folder = ::mkdtemp(folder_template);
  const std::string pty = folder + "/ttyNorvane";
  const std::string image = folder + "/image.bin";
  const std::string csv = folder + "/c.csv";
  const std::string recording = folder + "/r.h5";
  // 2000 bytes of 0x5A serve as the upgrade image; the refused upgrade over UDP further down names
  // the same file.
  WriteText(image, std::string(2000, '\x5a'));
  SimProcess sim({"--print-port", std::to_string(print_port), "--pty", pty, "--image-out",
                  folder + "/image.out"});
  ASSERT_NE(sim.Port(), 0);
  const std::string lua_port = std::to_string(print_port);
  // All of these run against one simulator, so outputs and lines set by one command are still set
  // for the next. Several write the same CSV, and each must cope with the file already being
  // there. The search goes to the loopback broadcast address, which keeps it on this machine.
  const std::vector<std::vector<std::string>> commands = {
      {"status"},
      {"capture", "--measure", "-o", csv},
      {"capture", "--measure", "--channels", "1", "--mode", "current", "-o", csv},
      {"spectrum"},
      {"record", "--count", "3", "-o", recording},
      {"dio"},
      {"dio", "D3=1", "Y1=0"},
      {"output", "generator", "--type", "1"},
      {"output", "voltage", "1500"},
      {"output", "current", "100"},
      {"output", "off"},
      {"tvcc", "3.3"},
      {"lua", "run", "print('ok')", "--print-port", lua_port, "--quiet", "500"},
      {"search", "--broadcast", "127.255.255.255"},
      {"clock"},
      {"reset"},
      {"bode", "--start", "500", "--stop", "5k", "--points", "3", "-o", csv},
  };
  // The whole list runs twice, first as plain text and then as JSON: 17 commands make 34 runs. The
  // second pass also writes over the recording left by the first.
  for (const bool json : {false, true}) {
    for (const std::vector<std::string>& command : commands) {
      // The language, the address and --json are options of the program, so they go in front of
      // the command's own words.
      std::vector<std::string> args = {"--lang", "en", "--udp", Udp(sim)};
      if (json) args.push_back("--json");
      args.insert(args.end(), command.begin(), command.end());
      const CliResult result = RunCliProcess(args);
      // EXPECT, not ASSERT, so one failing command does not hide the results of those after it.
      EXPECT_EQ(result.exit_code, 0) << command[0] << ": " << result.err;
      EXPECT_FALSE(HasChinese(result.out)) << command[0] << ": " << result.out.substr(0, 400);
      EXPECT_FALSE(HasChinese(result.err)) << command[0] << ": " << result.err;
    }
  }
  // Run apart from the loop because the loop always passes --udp, and upgrade over UDP is refused
  // with exit code 2, as the list of refused commands below checks.
  const CliResult upgrade = RunCliProcess({"--lang", "en", "--serial", pty, "upgrade", image});
  EXPECT_EQ(upgrade.exit_code, 0) << upgrade.err;
  EXPECT_FALSE(HasChinese(upgrade.out + upgrade.err)) << upgrade.out << upgrade.err;

  // The help of the program and of each command, and the messages of bad usage.
  const std::vector<std::vector<std::string>> helps = {
      {"--help"},           {"status", "--help"}, {"capture", "--help"}, {"spectrum", "--help"},
      {"dio", "--help"},    {"output", "--help"}, {"tvcc", "--help"},    {"lua", "--help"},
      {"search", "--help"}, {"clock", "--help"},  {"reset", "--help"},   {"upgrade", "--help"},
      {"record", "--help"}, {"bode", "--help"},
  };
  // No address is given here: help has to print and exit 0 without an instrument.
  for (const std::vector<std::string>& help : helps) {
    std::vector<std::string> args = {"--lang", "en"};
    args.insert(args.end(), help.begin(), help.end());
    const CliResult result = RunCliProcess(args);
    EXPECT_EQ(result.exit_code, 0) << help[0];
    EXPECT_FALSE(result.out.empty()) << help[0];
    EXPECT_FALSE(HasChinese(result.out)) << help[0] << ":\n" << result.out;
  }
  // Each entry has the connection option, its value and then the command, because the failure
  // message below prints bad[2]. Between them they cover an unknown mode, a voltage out of range,
  // a command on the wrong kind of connection, and a folder where a file is needed.
  const std::vector<std::vector<std::string>> refused = {
      {"--udp", Udp(sim), "capture", "--mode", "x"},
      {"--udp", Udp(sim), "output", "voltage", "40000"},
      {"--serial", pty, "search"},
      {"--udp", Udp(sim), "upgrade", image},
      {"--udp", Udp(sim), "lua", "download", folder},
  };
  for (const std::vector<std::string>& bad : refused) {
    std::vector<std::string> args = {"--lang", "en"};
    args.insert(args.end(), bad.begin(), bad.end());
    const CliResult result = RunCliProcess(args);
    EXPECT_EQ(result.exit_code, 2) << bad[2] << ": " << result.err;
    EXPECT_FALSE(HasChinese(result.err)) << result.err;
  }
  // The files go first because rmdir only removes an empty folder.
  for (const char* name : {"/c.csv", "/r.h5", "/image.bin", "/image.out"}) {
    std::remove((folder + name).c_str());
  }
  ::rmdir(folder.c_str());
}

// One shape per command whatever the flags: the same keys, a member that does not apply null.
TEST(CliContract, EveryCommandsKeysWhateverTheFlags) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  const std::string file = TempPath("keys.csv");
  const std::string recording = TempPath("keys.h5");
  // Arguments after the connection options, with the exact set of top-level keys they must yield.
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> keys;
  };
  const std::set<std::string> capture_keys = {"index",   "time", "rate",    "samples_per_second",
                                              "samples", "file", "capture", "measurements"};
  const std::set<std::string> spectrum_keys = {"rate",   "samples", "time", "window", "averaged",
                                               "bin_hz", "file",    "ch1",  "ch2"};
  const std::set<std::string> done = {"result", "text"};
  const std::set<std::string> record_keys = {"result",  "text", "end",   "file",   "time",
                                             "written", "lost", "bytes", "seconds"};
  // Commands that differ only in flags share one key set. Plain capture and capture with -o both
  // list "file" and "capture", so the one that does not apply has to be present as null and not
  // left out.
  const std::vector<Case> cases = {
      {{"status"}, {"readings", "dio"}},
      {{"dio"}, {"x", "y"}},
      {{"dio", "D2=1"}, done},
      {{"output", "voltage", "100"}, done},
      {{"output", "off"}, done},
      {{"tvcc", "3.3"}, done},
      {{"reset"}, done},
      {{"clock"}, {"result", "text", "clock"}},
      {{"search", "--broadcast", "127.255.255.255"}, {"instruments"}},
      {{"capture"}, capture_keys},
      {{"capture", "--format", "json", "--measure"}, capture_keys},
      {{"capture", "--channels", "1", "-o", file}, capture_keys},
      {{"capture", "--measure", "-o", file}, capture_keys},
      {{"spectrum"}, spectrum_keys},
      {{"spectrum", "--channels", "1", "-o", file, "--unit", "V"}, spectrum_keys},
      {{"record", "--count", "2", "-o", recording}, record_keys},
      {{"record", "--duration", "200ms", "--channels", "1", "--max-size", "1G", "-o", recording},
       record_keys},
  };
  // Each case runs in English and in Chinese, which shows that the keys are not translated.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--udp", Udp(sim), "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (const char* lang : {"en", "zh"}) {
      std::vector<std::string> with_lang = args;
      // Inserted into a copy, so that args is still without a language when the second one is
      // tried.
      with_lang.insert(with_lang.begin(), {"--lang", lang});
      const CliResult result = RunCliProcess(with_lang);
      ASSERT_EQ(result.exit_code, 0) << c.args[0] << ": " << result.err;
      const auto json = JsonReader::Parse(result.out);
      ASSERT_TRUE(json) << result.out.substr(0, 300);
      // Set equality works both ways: a key that is missing fails, and so does a new one that was
      // not added to the table.
      EXPECT_EQ(Keys(&*json), c.keys) << c.args[0] << " " << lang;
      // Get gives null for a key the object lacks, so commands without a result skip this check.
      // Where there is one, it must read "ok" in both languages.
      if (const JsonValue* code = json->Get("result")) {
        EXPECT_EQ(code->text, "ok");
      }
      for (const char* time : {"time", "clock"}) {
        if (const JsonValue* t = json->Get(time)) {
          EXPECT_TRUE(IsIsoTime(t->text)) << t->text;
        }
      }
    }
  }

  // The parts of a capture: the capture itself without -o, the file with it.
  const CliResult measured = RunCliProcess(
      {"--udp", Udp(sim), "--json", "capture", "--measure", "--channels", "1", "--rate", "100K"});
  ASSERT_EQ(measured.exit_code, 0) << measured.err;
  const auto one = JsonReader::Parse(measured.out);
  ASSERT_TRUE(one && one->Get("capture") && one->Get("measurements"));
  // The member itself must exist: Get returns a value whose kind is null, which differs from the
  // null pointer for an absent key.
  EXPECT_EQ(one->Get("file")->kind, JsonValue::Kind::kNull);
  // With --channels 1 the sample columns shrink to time_us and ch1_V, while the settings of both
  // channels stay listed.
  EXPECT_EQ(Keys(one->Get("capture")),
            (std::set<std::string>{"time", "sample_rate", "samples_per_second", "samples", "mode",
                                   "ch1_range", "ch2_range", "current_range", "time_us", "ch1_V"}));
  EXPECT_EQ(one->Get("capture")->Get("mode")->text, "scope");
  // Unlike the sample columns, the measurements keep both channels, and the one not captured is
  // null.
  EXPECT_EQ(Keys(one->Get("measurements")), (std::set<std::string>{"ch1", "ch2"}));
  EXPECT_EQ(one->Get("measurements")->Get("ch2")->kind, JsonValue::Kind::kNull);
  EXPECT_EQ(Keys(one->Get("measurements")->Get("ch1")),
            (std::set<std::string>{"unit", "max", "min", "vpp", "mean", "rms", "frequency_hz",
                                   "period_us", "duty_percent", "rise_us", "fall_us",
                                   "positive_width_us", "negative_width_us", "overshoot_percent",
                                   "undershoot_percent"}));

  // The readouts' units in ASCII, as the readout log writes them.
  const CliResult status = RunCliProcess({"--lang", "zh", "--udp", Udp(sim), "--json", "status"});
  // Chinese is chosen on purpose: the unit strings must not follow the language.
  const auto readings = JsonReader::Parse(status.out);
  ASSERT_TRUE(readings && readings->Get("readings")) << status.out;
  EXPECT_EQ(readings->Get("readings")->Get("ntc_resistance")->Get("unit")->text, "kOhm");
  EXPECT_EQ(readings->Get("readings")->Get("ntc_temperature")->Get("unit")->text, "degC");

  // --count: JSON Lines, one whole object a line, numbered.
  const CliResult lines = RunCliProcess({"--udp", Udp(sim), "--json", "capture", "--count", "3"});
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  std::istringstream in(lines.out);
  std::string line;
  int index = 0;
  // Every line has to parse on its own, so an object spread over several lines would fail at its
  // first line.
  while (std::getline(in, line)) {
    const auto object = JsonReader::Parse(line);
    ASSERT_TRUE(object) << line.substr(0, 200);
    EXPECT_EQ(Keys(&*object), capture_keys);
    // index is raised before the comparison, so numbering starts at 1 and has to rise by one per
    // line.
    EXPECT_EQ(object->Get("index")->number, ++index);
  }
  // Needed besides the checks in the loop: with no output the loop body would never run and
  // nothing would have failed.
  EXPECT_EQ(index, 3);
  std::remove(file.c_str());
  std::remove(recording.c_str());
}

// bode's one shape against the simulated 1 kHz low-pass: the same keys in both languages, log
// or linear, with or without -o; levels and the corner are numbers or null, never bare NaN.
TEST(CliContract, BodeKeysWhateverTheFlags) {
  SimProcess sim({"--dut", "rc-lowpass:1000"});
  ASSERT_NE(sim.Port(), 0);
  const std::string file = TempPath("bode.csv");
  const std::set<std::string> keys = {"time", "spacing", "reference", "file", "points", "corner"};
  const std::set<std::string> point_keys = {"frequency_hz", "gain_db", "phase_deg", "reference_v",
                                            "response_v",   "rate",    "depth"};
  // Five points from 100 Hz to 10 kHz. On the log axis they are half a decade apart: 100, 316,
  // 1000, 3162 and 10000 Hz. On the linear axis the step is 2475 Hz: 100, 2575, 5050, 7525 and
  // 10000 Hz.
  const std::vector<std::string> sweep = {"bode", "--start",  "100", "--stop",
                                          "10k",  "--points", "5"};
  // Two spacings, with and without a file, in two languages: eight sweeps on one simulator.
  for (const char* spacing : {"--log", "--linear"}) {
    for (const bool to_file : {false, true}) {
      for (const char* lang : {"en", "zh"}) {
        std::vector<std::string> args = {"--lang", lang, "--udp", Udp(sim), "--json"};
        args.insert(args.end(), sweep.begin(), sweep.end());
        args.push_back(spacing);
        if (to_file) args.insert(args.end(), {"-o", file});
        const std::string what = std::string(spacing) + (to_file ? " -o " : " ") + lang;
        const CliResult result = RunCliProcess(args);
        ASSERT_EQ(result.exit_code, 0) << what << ": " << result.err;
        // Searched in the raw text before parsing, since JSON has no such number and a script's
        // parser would stop on it.
        EXPECT_EQ(result.out.find("NaN"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("nan"), std::string::npos) << result.out;
        const auto json = JsonReader::Parse(result.out);
        ASSERT_TRUE(json) << what << ": " << result.out.substr(0, 300);
        EXPECT_EQ(Keys(&*json), keys) << what;
        EXPECT_TRUE(IsIsoTime(json->Get("time")->text)) << json->Get("time")->text;
        // substr(2) drops the two hyphens, so "--log" has to be reported as "log".
        EXPECT_EQ(json->Get("spacing")->text, std::string(spacing).substr(2)) << what;
        EXPECT_EQ(json->Get("reference")->number, 1) << what;
        if (to_file) {
          EXPECT_EQ(json->Get("file")->text, file) << what;
        } else {
          EXPECT_EQ(json->Get("file")->kind, JsonValue::Kind::kNull) << what;
        }
        const JsonValue* points = json->Get("points");
        ASSERT_TRUE(points && points->kind == JsonValue::Kind::kArray) << what;
        ASSERT_EQ(points->items.size(), 5u) << what;
        for (const JsonValue& point : points->items) {
          EXPECT_EQ(Keys(&point), point_keys) << what;
          for (const char* level : {"gain_db", "phase_deg", "reference_v", "response_v"}) {
            const JsonValue::Kind kind = point.Get(level)->kind;
            EXPECT_TRUE(kind == JsonValue::Kind::kNumber || kind == JsonValue::Kind::kNull)
                << what << " " << level;
          }
        }
        // Compared exactly: both ends of the sweep must be the frequencies asked for, without
        // rounding left over from the spacing.
        EXPECT_EQ(points->items.front().Get("frequency_hz")->number, 100) << what;
        EXPECT_EQ(points->items.back().Get("frequency_hz")->number, 10000) << what;
        // The low-pass passes 100 Hz and falls through 1 kHz within the sweep.
        EXPECT_EQ(points->items.front().Get("gain_db")->kind, JsonValue::Kind::kNumber) << what;
        const JsonValue* corner = json->Get("corner");
        ASSERT_TRUE(corner && corner->kind == JsonValue::Kind::kObject) << what;
        EXPECT_EQ(Keys(corner), (std::set<std::string>{"frequency_hz", "gain_db", "phase_deg"}));
        // On the log axis a point falls on the corner itself.
        if (std::string(spacing) == "--log") {
          // Checked on the log axis only. The linear sweep has no point between 100 and 2575 Hz,
          // so its corner is interpolated over too wide a gap for a limit of 150 Hz.
          EXPECT_NEAR(corner->Get("frequency_hz")->number, 1000, 150) << what;
        }
      }
    }
  }
  std::remove(file.c_str());
}

// Several CSV captures on standard output: the comment lines once, one header with the capture
// column, then every capture's rows with its number.
TEST(CliCapture, SeveralCsvCapturesOnStandardOutputReadAsOneTable) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  const CliResult three = RunCliProcess({"--udp", Udp(sim), "capture", "--count", "3"});
  ASSERT_EQ(three.exit_code, 0) << three.err;
  std::istringstream in(three.out);
  std::string line;
  int headers = 0;
  // Indexed by the capture number, which starts at 1; element 0 stays unused.
  int rows[4] = {0, 0, 0, 0};
  bool comments_done = false;
  while (std::getline(in, line)) {
    // rfind with position 0 only looks at the start of the line, so this means "begins with". Once
    // a header or a row has been read, a further comment line is an error.
    if (line.rfind("#", 0) == 0) {
      EXPECT_FALSE(comments_done) << "a comment line after the header: " << line;
      continue;
    }
    comments_done = true;
    if (line.rfind("capture,", 0) == 0) {
      EXPECT_EQ(line, "capture,time_us,ch1_V,ch2_V");
      ++headers;
      continue;
    }
    // The first field is the capture number: a row beginning "2," counts towards rows[2]. stoi
    // throws on text that is not a number, which ends the test as a failure.
    const int number = std::stoi(line.substr(0, line.find(',')));
    // Must come before the increment, as it keeps the index inside the array of four.
    ASSERT_TRUE(number >= 1 && number <= 3) << line;
    ++rows[number];
    // Three commas make four fields, as many as the header has.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 3) << line;
  }
  EXPECT_EQ(headers, 1);
  // 1024 rows for each capture, 3072 in all; a total alone would not notice rows filed under the
  // wrong number.
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(rows[n], 1024) << "capture " << n;
}

// --opt=value, one line for bad usage, -V, a host name for --udp, "-" for standard input,
// and the other programs' --version.
TEST(CliHabits, OptionsVersionsHostNamesAndStandardInput) {
  const std::uint16_t print_port = velmax::testing::FreeUdpPort();
  SimProcess sim({"--print-port", std::to_string(print_port)});
  ASSERT_NE(sim.Port(), 0);
  const std::string by_name = "localhost:" + std::to_string(sim.Port());
  const CliResult attached = RunCliProcess(
      {"--udp=" + by_name, "--json", "capture", "--rate=100K", "--depth=2K", "--channels=1"});
  ASSERT_EQ(attached.exit_code, 0) << attached.err;
  const auto json = JsonReader::Parse(attached.out);
  ASSERT_TRUE(json && json->Get("samples")) << attached.out.substr(0, 200);
  EXPECT_EQ(json->Get("rate")->text, "100K");
  // K in a depth counts 1024, so 2K gives 2048 samples, while the rate is echoed as the text that
  // was typed.
  EXPECT_EQ(json->Get("samples")->number, 2048);

  // An unknown option of a command, an unknown option of the program, a value given to a flag that
  // takes none, and an unknown command.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--udp", Udp(sim), "capture", "--rates=100K"},
        std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--json=1", "status"},
        std::vector<std::string>{"--udp", Udp(sim), "frobnicate"}}) {
    const CliResult result = RunCliProcess(bad);
    EXPECT_EQ(result.exit_code, 2) << bad.back();
    // Two line ends exactly: one line says what is wrong and the other points to the help, so the
    // full usage text must not be printed.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
    EXPECT_NE(result.err.find("Try 'velmax-cli --help'"), std::string::npos) << result.err;
  }

  const CliResult v = RunCliProcess({"-V"});
  EXPECT_EQ(v.exit_code, 0);
  // The macro is joined to its neighbours as adjacent literals, so the build has to define it as a
  // quoted string.
  EXPECT_EQ(v.out, "velmax-cli " VELMAX_VERSION "\n");
  std::vector<std::string> programs = {NORVANE_SIM_PATH};
#ifdef VELMAX_GUI_PATH
  programs.push_back(VELMAX_GUI_PATH);  // prints without opening the window
#endif
  for (const std::string& program : programs) {
    const CliResult version = velmax::testing::RunProcess(program, {"--version"});
    EXPECT_EQ(version.exit_code, 0) << program << version.err;
    EXPECT_NE(version.out.find(VELMAX_VERSION), std::string::npos) << program << version.out;
  }

  // "-": the Lua text and the program from standard input.
  const std::string text = TempPath("stdin.lua");
  // The second argument of RunCliProcess names the file the child gets as standard input, and "-"
  // makes the command read it.
  WriteText(text, "function thrice(x) return 3 * x end\n");
  const CliResult download =
      RunCliProcess({"--udp", by_name, "--lang", "en", "lua", "download", "-"}, text);
  ASSERT_EQ(download.exit_code, 0) << download.err;
  // The same file is written again, which works because the first command has already finished.
  // The function downloaded before has to outlive that process in the simulator: thrice(14) is 3 *
  // 14, so 42 is printed.
  WriteText(text, "print(thrice(14))\n");
  const CliResult run = RunCliProcess({"--udp", by_name, "lua", "run", "-", "--print-port",
                                       std::to_string(print_port), "--quiet", "3000"},
                                      text);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "42\n");
  std::remove(text.c_str());
}

// The manual page and the bash completion name every command and every option the help names.
TEST(CliDocs, TheManualPageAndTheCompletionNameEveryOption) {
  // A file that cannot be opened reads as empty text, which the assertion below turns into a
  // failure.
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string man = read(VELMAX_SOURCE_DIR "/data/man/velmax-cli.1");
  const std::string completion = read(VELMAX_SOURCE_DIR "/data/completion/velmax-cli");
  ASSERT_FALSE(man.empty() || completion.empty());
  // Collects the general help and then the help of each command, so that options are looked for in
  // all of them together.
  std::string helps = RunCliProcess({"--lang", "en", "--help"}).out;
  const std::vector<std::string> commands = {"status", "capture", "spectrum", "dio",
                                             "output", "tvcc",    "lua",      "search",
                                             "clock",  "reset",   "upgrade",  "record",
                                             "bode"};
  for (const std::string& command : commands) {
    helps += RunCliProcess({"--lang", "en", command, "--help"}).out;
    // A command starts a line of the COMMANDS section: ".B status", ".BI tvcc", '.BR "lua run"'.
    const std::regex entry("\n\\.B[IR]? \"?" + command + "[ \"\n]");
    // The leading line end ties the match to the start of a line, and the closing space, quote or
    // line end stops a longer word from standing in for the command.
    EXPECT_TRUE(std::regex_search(man, entry)) << command << " is not in the manual page";
    EXPECT_NE(completion.find(command), std::string::npos) << command;
  }
  // The character before the hyphen may not be a letter, digit, underscore or hyphen, so
  // "velmax-cli" does not yield "-cli". A letter must follow the hyphens, which leaves out
  // negative numbers such as -3. The match ends at "=".
  const std::regex option(R"((^|[^\w-])(--?[a-zA-Z][a-zA-Z0-9-]*))");
  std::set<std::string> options;
  for (std::sregex_iterator it(helps.begin(), helps.end(), option), end; it != end; ++it) {
    // Group 2 is the option without the character before it; the set folds options that several
    // helps repeat.
    options.insert((*it)[2]);
  }
  // Guards the loop below: if the pattern stopped matching or the helps came back empty, there
  // would be nothing to check and the test would pass.
  EXPECT_GT(options.size(), 30u);
  for (const std::string& name : options) {
    std::string escaped;  // roff writes "-" as "\-"
    // Turns "--vpp" into "\-\-vpp" for the manual page. The completion is a shell script with
    // plain hyphens, so it is searched for the name as it is.
    for (const char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(man.find(escaped), std::string::npos) << name << " is not in the manual page";
    EXPECT_NE(completion.find(name), std::string::npos) << name << " is not in the completion";
  }
  EXPECT_NE(man.find(".SH ENVIRONMENT"), std::string::npos);
  EXPECT_NE(man.find("LANGUAGE"), std::string::npos);
  EXPECT_NE(man.find(".SH EXAMPLES"), std::string::npos);
}

}  // namespace
