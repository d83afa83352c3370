// SPDX-License-Identifier: GPL-3.0-or-later
// The program's frame: the command line, the link, the command table and the shared reports;
// status, dio, output, tvcc, clock, reset and search. Capture, Lua and upgrade have files of
// their own.
#include "cli/cli_commands.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <sstream>

#include "cli/json_text.h"
#include "core/clock_words.h"
#include "core/device_text.h"
#include "core/generator_block.h"
#include "core/output_words.h"
#include "core/readout_format.h"
#include "core/register_map.h"

namespace velmax::cli {
namespace {

constexpr int kLines = reg::kDioLineCount;
// The project's version, given by the build.
constexpr const char* kVersion = VELMAX_VERSION;

struct CommandEntry {
  std::function<int(const CommandContext&)> run;
  std::set<std::string> options;
};

std::map<std::string, CommandEntry> CommandTable() {
  return {
      {"status", {RunStatus, {}}},
      {"capture",
       {RunCapture,
        {"--rate", "--depth", "--range1", "--range2", "--channels", "--trigger-mode",
         "--trigger-channel", "--trigger-edge", "--trigger-level", "--trigger-position", "--mode",
         "--current-range", "-o", "--measure", "--timeout", "--count", "--format"}}},
      {"spectrum",
       {RunSpectrum,
        {"--rate", "--depth", "--range1", "--range2", "--channels", "--trigger-mode",
         "--trigger-channel", "--trigger-edge", "--trigger-level", "--trigger-position", "--mode",
         "--current-range", "-o", "--timeout", "--count", "--window", "--unit"}}},
      {"dio", {RunDio, {}}},
      {"output", {RunOutput, {"--type", "--vpp", "--offset", "--freq", "--duty"}}},
      {"tvcc", {RunTvcc, {}}},
      {"lua", {RunLua, {"--print-port", "--quiet"}}},
      {"search", {RunSearch, {"--broadcast"}}},
      {"clock", {RunClock, {}}},
      {"reset", {RunReset, {}}},
      {"upgrade", {RunUpgrade, {}}},
  };
}

void ExpectWords(const CommandContext& context, std::size_t count, const std::string& usage) {
  if (context.line.words.size() != count) throw UsageError("usage: " + usage);
}

// Bits 0-9 of a status word, D0 first.
std::string BitsJson(std::uint16_t word) {
  std::string text = "[";
  for (int line = 0; line < kLines; ++line) {
    if (line) text += ", ";
    text += ((word >> line) & 1) ? "1" : "0";
  }
  return text + "]";
}

std::string BitsText(const char* name, std::uint16_t word) {
  std::string text = name;
  for (int line = 0; line < kLines; ++line) {
    text += " D" + std::to_string(line) + "=" + (((word >> line) & 1) ? "1" : "0");
  }
  return text;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

void PrintDio(const CommandContext& context, const DeviceState& state) {
  context.out << BitsText("X (0x0008):", state.DioWords[0]) << "\n"
              << BitsText("Y (0x000A):", state.DioWords[2]) << "\n";
}

std::string DioJson(const DeviceState& state) {
  return JsonObject()
      .Raw("x", BitsJson(state.DioWords[0]))
      .Raw("y", BitsJson(state.DioWords[2]))
      .Text();
}

Outcome ReadStatus(const CommandContext& context) {
  return context.link.Posted(
      [&] { context.link.Commands().PostRead03H(reg::kStatusBlock, reg::kStatusBlockCount); });
}

int Written(const CommandContext& context, const Outcome& outcome, const std::string& what,
            const std::string& done_text) {
  if (const int code = ReportOutcome(context, outcome, what)) return code;
  if (context.line.json) {
    context.out << JsonObject().Str("result", done_text).Text() << "\n";
  } else {
    context.out << done_text << "\n";
  }
  return kExitDone;
}

}  // namespace

int ReportOutcome(const CommandContext& context, const Outcome& exchange, const std::string& what) {
  // The window's log lines of this exchange ("执行异常 0x86") come first.
  for (const std::string& line : context.link.TakeSystemLines()) {
    context.err << line << "\n";
  }
  // A refusal on the way (a read-out block, a retried step) is what ended it, whatever the
  // engine did after it.
  const std::optional<Outcome> refusal = context.link.TakeRefusal();
  const Outcome outcome =
      exchange.kind == Outcome::Kind::kNoAnswer && refusal ? *refusal : exchange;
  switch (outcome.kind) {
    case Outcome::Kind::kAnswered:
      return kExitDone;
    case Outcome::Kind::kRefused:
      context.err << "velmax-cli: " << what << ": 设备拒绝 (exception code "
                  << static_cast<int>(outcome.exception_code) << ")\n";
      return kExitRefused;
    case Outcome::Kind::kNoAnswer:
      break;
  }
  context.err << "velmax-cli: " << what << ": 设备无应答 (no answer in time)\n";
  return kExitNoAnswer;
}

int RunStatus(const CommandContext& context) {
  ExpectWords(context, 1, "velmax-cli LINK status");
  if (const int code = ReportOutcome(context, ReadStatus(context), "status")) return code;
  const DeviceState& state = context.link.State();
  if (context.line.json) {
    JsonObject readings;
    for (int i = 0; i < kReadoutCount; ++i) {
      const ReadoutRow& row = kReadoutRows[static_cast<std::size_t>(i)];
      const float value = state.Readings[static_cast<std::size_t>(i)];
      readings.Raw(row.key, JsonObject()
                                .Num("value", value)
                                .Str("unit", row.unit)
                                .Str("text", Trimmed(FormatReadout(i, value)))
                                .Text());
    }
    context.out << JsonObject().Raw("readings", readings.Text()).Raw("dio", DioJson(state)).Text()
                << "\n";
    return kExitDone;
  }
  for (int i = 0; i < kReadoutCount; ++i) {
    context.out << kReadoutRows[static_cast<std::size_t>(i)].caption
                << FormatReadout(i, state.Readings[static_cast<std::size_t>(i)]) << "\n";
  }
  PrintDio(context, state);
  return kExitDone;
}

int RunDio(const CommandContext& context) {
  struct Setting {
    bool coil = false;
    int line = 0;
    int value = 0;
  };
  std::vector<Setting> settings;
  for (std::size_t i = 1; i < context.line.words.size(); ++i) {
    const std::string& word = context.line.words[i];
    const std::size_t equals = word.find('=');
    if (word.size() < 4 || equals == std::string::npos || (word[0] != 'D' && word[0] != 'Y')) {
      throw UsageError("dio: '" + word + "' is not Dn=0|1 or Yn=0|1");
    }
    Setting setting;
    setting.coil = word[0] == 'Y';
    setting.line = static_cast<int>(
        ReadInteger("dio " + word.substr(0, equals), word.substr(1, equals - 1), 0, kLines - 1));
    setting.value = static_cast<int>(ReadInteger("dio " + word, word.substr(equals + 1), 0, 1));
    settings.push_back(setting);
  }
  if (settings.empty()) {
    if (const int code = ReportOutcome(context, ReadStatus(context), "dio")) return code;
    if (context.line.json) {
      context.out << DioJson(context.link.State()) << "\n";
    } else {
      PrintDio(context, context.link.State());
    }
    return kExitDone;
  }
  // Each write as the panel posts it, one after the other: the slot holds one command.
  for (const Setting& s : settings) {
    const std::string name = (s.coil ? "Y" : "D") + std::to_string(s.line);
    const Outcome outcome = context.link.Posted([&] {
      if (s.coil) {
        const std::uint8_t bit = static_cast<std::uint8_t>(s.value);
        context.link.Commands().PostWrite0FH(static_cast<std::uint16_t>(s.line), 1, &bit);
      } else {
        context.link.Commands().PostWrite06H(static_cast<std::uint16_t>(reg::kDioSetting0 + s.line),
                                             static_cast<std::uint16_t>(s.value));
      }
    });
    if (const int code = ReportOutcome(context, outcome, "dio " + name)) return code;
    if (!context.line.json) context.out << name << "=" << s.value << "\n";
  }
  if (context.line.json) context.out << JsonObject().Str("result", "ok").Text() << "\n";
  return kExitDone;
}

int RunOutput(const CommandContext& context) {
  const auto& words = context.line.words;
  if (words.size() < 2)
    throw UsageError("usage: velmax-cli LINK output generator|voltage|current|off");
  const std::string& what = words[1];
  CliLink& link = context.link;
  if (what == "voltage" || what == "current") {
    ExpectWords(context, 3, "velmax-cli LINK output " + what + (what == "voltage" ? " MV" : " UA"));
    const bool voltage = what == "voltage";
    const std::string_view name = voltage ? kDcVoltageName : kDcCurrentName;
    char* end = nullptr;
    const long long value = std::strtoll(words[2].c_str(), &end, 10);
    if (words[2].empty() || *end != '\0') throw UsageError(NotAnIntegerText(name, words[2]));
    std::uint16_t word = 0;
    try {
      word = voltage ? DcVoltageWordOf(value) : DcCurrentWordOf(value);
    } catch (const OutputRangeError& refused) {
      throw UsageError(refused.what());
    }
    const std::uint16_t r = voltage ? reg::kDacVoltMv : reg::kDacCurrUa;
    return Written(context, link.Posted([&] { link.Commands().PostWrite06H(r, word); }),
                   "output " + what, "output " + what + " " + words[2]);
  }
  if (what != "generator" && what != "off") {
    throw UsageError("output: '" + what + "' is not generator, voltage, current or off");
  }
  ExpectWords(context, 2, "velmax-cli LINK output " + what);
  if (what == "off") CheckOptions(context.line, "output off", {});
  // The generator boxes' start values: 1-正弦波, 10000 mV, 0 mV, 1000 Hz, 50 %.
  const auto value = [&](const std::string& option, const char* start, long long minimum,
                         long long maximum) {
    return ReadInteger(option, context.line.Value(option).value_or(start), minimum, maximum);
  };
  // The wave type as its index or its item ("2-方波").
  int type = -1;
  const std::string type_text = context.line.Value("--type").value_or("1");
  for (std::size_t i = 0; i < kWaveTypeItems.size(); ++i) {
    if (kWaveTypeItems[i] == type_text) type = static_cast<int>(i);
  }
  if (type < 0)
    type = static_cast<int>(ReadInteger("--type", type_text, 0, kWaveTypeItems.size() - 1));
  const long long vpp = value("--vpp", "10000", 0, 20000);
  const long long offset = value("--offset", "0", -10000, 10000);
  const long long frequency = value("--freq", "1000", 0, 100000);
  const long long duty = value("--duty", "50", 0, 100);
  const std::uint8_t run = what == "generator" ? 1 : 0;
  GeneratorBlock block{};
  try {
    block = GeneratorBlockWords(
        GeneratorFromValues(type, vpp, offset, static_cast<std::int32_t>(frequency), duty, run));
  } catch (const OutputRangeError& refused) {
    throw UsageError(refused.what());
  }
  const Outcome outcome = link.Immediate([&] {
    link.Commands().Immediate10H(reg::kGeneratorBlock, reg::kGeneratorBlockCount, block.data());
  });
  return Written(context, outcome, "output " + what, run ? "输出已打开" : "输出已关闭");
}

int RunTvcc(const CommandContext& context) {
  ExpectWords(context, 2, "velmax-cli LINK tvcc VOLTS");
  const std::string& text = context.line.words[1];
  bool item = false;
  for (std::string_view choice : kTvccItems) item = item || choice == text;
  if (!item) {
    std::string items;
    for (std::string_view choice : kTvccItems) items += " " + std::string(choice);
    throw UsageError("tvcc: '" + text + "' is not one of" + items);
  }
  const auto mv = TvccMillivoltsOf(std::strtod(text.c_str(), nullptr));
  if (!mv) throw UsageError("tvcc: '" + text + "' does not fit the register");
  CliLink& link = context.link;
  return Written(context, link.Posted([&] { link.Commands().PostWrite06H(reg::kTvccMv, *mv); }),
                 "tvcc", "TVCC " + text + " V");
}

int RunClock(const CommandContext& context) {
  ExpectWords(context, 1, "velmax-cli LINK clock");
  // Read once, when the command starts; milliseconds are not sent.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const ClockWords words = ClockWordsOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                        local.tm_hour, local.tm_min, local.tm_sec);
  CliLink& link = context.link;
  const Outcome outcome = link.Posted(
      [&] { link.Commands().PostConfirmedWrite10H(reg::kClock, reg::kClockCount, words.data()); });
  link.TakeLuaLines();  // "写寄存器成功", printed below as the result
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", words[0], words[1], words[2],
                words[3], words[4], words[5]);
  if (const int code = ReportOutcome(context, outcome, "clock")) return code;
  if (context.line.json) {
    context.out << JsonObject().Str("result", "写寄存器成功").Str("clock", text).Text() << "\n";
  } else {
    context.out << "同步时钟 " << text << "\n写寄存器成功\n";
  }
  return kExitDone;
}

int RunReset(const CommandContext& context) {
  ExpectWords(context, 1, "velmax-cli LINK reset");
  CliLink& link = context.link;
  return Written(context, link.Posted([&] {
    link.Commands().PostWrite06H(reg::kReset, reg::kResetProcessor);
  }),
                 "reset", "reset");
}

int RunSearch(const CommandContext& context) {
  ExpectWords(context, 1, "velmax-cli --udp ADDR[:PORT] search [--broadcast ADDR]");
  CliLink& link = context.link;
  std::vector<DeviceRecord> found;
  std::vector<std::string> lines;
  link.OnSearchReply([&](const DeviceRecord& record) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    found.push_back(record);
    lines.push_back(SearchLine({local.tm_hour, local.tm_min, local.tm_sec}, record));
  });
  link.Posted([&] { link.Commands().PostDeviceSearch(); });
  link.OnSearchReply(nullptr);
  for (const std::string& line : link.TakeSystemLines()) context.err << line << "\n";
  if (context.line.json) {
    std::string list = "[";
    for (std::size_t i = 0; i < found.size(); ++i) {
      const DeviceRecord& r = found[i];
      if (i) list += ", ";
      list += JsonObject()
                  .Str("mac", MacText(r.Mac))
                  .Str("ip", AddressText(r.LocalIP))
                  .Str("mask", AddressText(r.NetMask))
                  .Str("gateway", AddressText(r.GateWay))
                  .Int("port", r.LocalPort)
                  .Str("hard_ver", VersionText(r.HardVer))
                  .Str("soft_ver", VersionText(r.SoftVer))
                  .Str("cpu_id", CpuIdText(r.CpuID))
                  .Str("line", lines[i])
                  .Text();
    }
    context.out << JsonObject().Raw("instruments", list + "]").Text() << "\n";
  } else {
    for (const std::string& line : lines) context.out << line << "\n";
  }
  if (found.empty()) {
    context.err << "velmax-cli: search: 设备无应答 (no instrument answered)\n";
    return kExitNoAnswer;
  }
  return kExitDone;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  try {
    line = ParseCommandLine(args);
  } catch (const UsageError& error) {
    err << "velmax-cli: " << error.what() << "\n" << ProgramUsage();
    return kExitUsage;
  }
  if (line.version) {
    if (line.json) {
      out << JsonObject().Str("version", kVersion).Text() << "\n";
    } else {
      out << "velmax-cli " << kVersion << "\n";
    }
    return kExitDone;
  }
  if (line.words.empty()) {
    if (line.help) {
      out << ProgramUsage();
      return kExitDone;
    }
    err << "velmax-cli: no command\n" << ProgramUsage();
    return kExitUsage;
  }
  const std::string& command = line.words[0];
  const std::map<std::string, CommandEntry> commands = CommandTable();
  const auto entry = commands.find(command);
  if (entry == commands.end()) {
    err << "velmax-cli: unknown command '" << command << "'\n" << ProgramUsage();
    return kExitUsage;
  }
  if (line.help) {
    out << CommandUsage(command);
    return kExitDone;
  }
  try {
    CheckOptions(line, command, entry->second.options);
    const LinkTarget target = ReadLinkTarget(line);
    if (command == "search" && target.serial) {
      throw UsageError(std::string("search: ") + kSearchNeedsNetwork + " (--udp ADDR[:PORT])");
    }
    std::unique_ptr<CliLink> link;
    try {
      link = std::make_unique<CliLink>(target);
    } catch (const LinkOpenError& error) {
      err << "velmax-cli: the link could not be opened: " << error.what() << "\n";
      return kExitLinkFailed;
    }
    return entry->second.run(CommandContext{*link, line, out, err});
  } catch (const UsageError& error) {
    err << "velmax-cli: " << error.what() << "\n";
    return kExitUsage;
  }
}

}  // namespace velmax::cli
