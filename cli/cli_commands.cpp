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
#include "core/language.h"
#include "core/output_words.h"
#include "core/readout_format.h"
#include "core/register_map.h"
#include "instrument/instrument_calls.h"

namespace velmax::cli {
namespace {

constexpr int kLines = reg::kDioLineCount;
// The project's version, given by the build.
constexpr const char* kVersion = VELMAX_VERSION;

// `run` returns the exit status of the program. `options` is the set that CheckOptions is given
// for the command; --json is not in it, since handlers read that as a flag of the parsed line.
struct CommandEntry {
  std::function<int(const CommandContext&)> run;
  std::set<std::string> options;
};

// RunCli looks up the first word of the line here, so a handler without an entry cannot be
// reached. An option that a handler reads also has to be named in its set.
std::map<std::string, CommandEntry> CommandTable() {
  return {
      {"status", {RunStatus, {}}},
      {"capture",
       {RunCapture,
        {"--rate", "--depth", "--range1", "--range2", "--channels", "--trigger-mode",
         "--trigger-channel", "--trigger-edge", "--trigger-level", "--trigger-position", "--mode",
         "--current-range", "-o", "--measure", "--timeout", "--count", "--format", "--probe1",
         "--probe2"}}},
      {"spectrum",
       {RunSpectrum,
        {"--rate", "--depth", "--range1", "--range2", "--channels", "--trigger-mode",
         "--trigger-channel", "--trigger-edge", "--trigger-level", "--trigger-position", "--mode",
         "--current-range", "-o", "--timeout", "--count", "--window", "--unit", "--probe1",
         "--probe2"}}},
      {"record",
       {RunRecord,
        {"--rate", "--depth", "--range1", "--range2", "--channels", "--trigger-mode",
         "--trigger-channel", "--trigger-edge", "--trigger-level", "--trigger-position", "--mode",
         "--current-range", "-o", "--timeout", "--count", "--duration", "--max-size", "--probe1",
         "--probe2"}}},
      {"dio", {RunDio, {}}},
      {"output", {RunOutput, {"--type", "--vpp", "--offset", "--freq", "--duty"}}},
      {"tvcc", {RunTvcc, {}}},
      {"lua", {RunLua, {"--print-port", "--quiet"}}},
      {"search", {RunSearch, {"--broadcast"}}},
      {"clock", {RunClock, {}}},
      {"reset", {RunReset, {}}},
      {"upgrade", {RunUpgrade, {}}},
      {"bode",
       {RunBode,
        {"--start", "--stop", "--points", "--log", "--linear", "--vpp", "--offset", "--settle",
         "--reference", "-o", "--timeout"}}},
  };
}

// The count includes the command word itself, so 1 means no arguments. Handlers call this before
// they use the link, so a malformed line sends nothing.
void ExpectWords(const CommandContext& context, std::size_t count, const std::string& usage) {
  if (context.line.words.size() != count) throw UsageError("usage: " + usage);
}

// Bits 0-9 of a status word, D0 first.
std::string BitsJson(std::uint16_t word) {
  // The list runs from the lowest bit up, the reverse of how a binary number is written: 0x0005
  // gives [1, 0, 1, 0, ...].
  std::string text = "[";
  for (int line = 0; line < kLines; ++line) {
    if (line) text += ", ";
    text += ((word >> line) & 1) ? "1" : "0";
  }
  return text + "]";
}

// Only leading spaces go. A text of nothing but spaces needs its own case, because substr would
// throw when given npos as its start.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The y list comes from word 2, not word 1.
std::string DioJson(const DeviceState& state) {
  return JsonObject()
      .Raw("x", BitsJson(state.DioWords[0]))
      .Raw("y", BitsJson(state.DioWords[2]))
      .Text();
}

// This is the common ending of commands that make one write. A failure has already been reported
// on `err` when it returns, and nothing goes to `out`, with or without --json.
int Written(const CommandContext& context, const Outcome& outcome, const std::string& what,
            const std::string& done_text) {
  if (const int code = ReportOutcome(context, outcome, what)) return code;
  if (context.line.json) {
    context.out << JsonObject().Done(done_text).Text() << "\n";
  } else {
    context.out << done_text << "\n";
  }
  return kExitDone;
}

}  // namespace

// Turns an outcome into an exit status and writes the reason for a failure to `err`. The link's
// pending lines are fetched even when the exchange succeeded, so each command of a series prints
// its own.
int ReportOutcome(const CommandContext& context, const Outcome& exchange, const std::string& what) {
  // The window's log lines of this exchange ("执行异常 0x86") come first.
  for (const std::string& line : context.link.TakeSystemLines()) {
    context.err << line << "\n";
  }
  // A refusal on the way (a read-out block, a retried step) is what ended it, whatever the
  // engine did after it.
  const std::optional<Outcome> refusal = context.link.TakeRefusal();
  // A refusal replaces only a missing answer. If the exchange timed out but a step was refused
  // with code 2, the user sees code 2 and kExitRefused; an exchange that was answered stays a
  // success.
  const Outcome outcome =
      exchange.kind == Outcome::Kind::kNoAnswer && refusal ? *refusal : exchange;
  switch (outcome.kind) {
    case Outcome::Kind::kAnswered:
      return kExitDone;
    case Outcome::Kind::kRefused:
      context.err << "velmax-cli: " << what << Tr(": 设备拒绝 (exception code ")
                  << static_cast<int>(outcome.exception_code) << ")\n";
      return kExitRefused;
    case Outcome::Kind::kNoAnswer:
      break;
  }
  context.err << "velmax-cli: " << what << Tr(": 设备无应答 (no answer in time)\n");
  return kExitNoAnswer;
}

// ReadStatus has to succeed before State() is used, because the values printed are those that the
// link holds afterwards.
int RunStatus(const CommandContext& context) {
  ExpectWords(context, 1, "velmax-cli LINK status");
  if (const int code = ReportOutcome(context, ReadStatus(context.link), "status")) return code;
  const DeviceState& state = context.link.State();
  if (context.line.json) {
    JsonObject readings;
    for (int i = 0; i < kReadoutCount; ++i) {
      const ReadoutRow& row = kReadoutRows[static_cast<std::size_t>(i)];
      const float value = state.Readings[static_cast<std::size_t>(i)];
      // `value` is the plain number for programs and `text` is the formatted reading. The latter
      // is trimmed because its leading spaces are there only to align columns. One index serves
      // the row table, the readings and FormatReadout.
      readings.Raw(row.key, JsonObject()
                                .Num("value", value)
                                .Str("unit", row.ascii_unit)
                                .Str("text", Trimmed(FormatReadout(i, value)))
                                .Text());
    }
    context.out << JsonObject().Raw("readings", readings.Text()).Raw("dio", DioJson(state)).Text()
                << "\n";
    return kExitDone;
  }
  context.out << StatusText(state);
  return kExitDone;
}

int RunDio(const CommandContext& context) {
  // Every word is parsed before the first write, so an error in the last setting leaves the
  // outputs untouched. With no settings the command reads the lines instead.
  std::vector<DioSetting> settings;
  for (std::size_t i = 1; i < context.line.words.size(); ++i) {
    settings.push_back(ReadDioSetting(context.line.words[i]));
  }
  if (settings.empty()) {
    if (const int code = ReportOutcome(context, ReadStatus(context.link), "dio")) return code;
    if (context.line.json) {
      context.out << DioJson(context.link.State()) << "\n";
    } else {
      context.out << DioText(context.link.State());
    }
    return kExitDone;
  }
  // One after the other: the slot holds one command.
  for (const DioSetting& s : settings) {
    const std::string name = s.Name();
    // The first failure ends the series, and settings already written stay in force. In plain text
    // each has been printed by then; with --json nothing is printed, since the object comes only
    // after the last one.
    if (const int code = ReportOutcome(context, WriteDio(context.link, s), "dio " + name)) {
      return code;
    }
    if (!context.line.json) context.out << name << "=" << s.value << "\n";
  }
  if (context.line.json) {
    std::string text;
    // The settings are joined with single spaces, with none before the first.
    for (const DioSetting& s : settings)
      text += (text.empty() ? "" : " ") + s.Name() + "=" + std::to_string(s.value);
    context.out << JsonObject().Done(text).Text() << "\n";
  }
  return kExitDone;
}

int RunOutput(const CommandContext& context) {
  const auto& words = context.line.words;
  // This check comes first because words[1] is read next; the exact count depends on the kind of
  // output.
  if (words.size() < 2)
    throw UsageError("usage: velmax-cli LINK output generator|voltage|current|off");
  const std::string& what = words[1];
  InstrumentLink& link = context.link;
  if (what == "voltage" || what == "current") {
    ExpectWords(context, 3, "velmax-cli LINK output " + what + (what == "voltage" ? " MV" : " UA"));
    const bool voltage = what == "voltage";
    // The value is converted before the write starts, so the device receives only a word that
    // DcWordOf has returned.
    const std::uint16_t word = DcWordOf(voltage, words[2]);
    return Written(context, WriteDc(link, voltage, word), "output " + what,
                   "output " + what + " " + words[2]);
  }
  // An unknown kind is rejected before the words are counted, so the message names the wrong word
  // instead of showing a usage line built from it.
  if (what != "generator" && what != "off") {
    throw UsageError("output: '" + what + "' is not generator, voltage, current or off");
  }
  ExpectWords(context, 2, "velmax-cli LINK output " + what);
  // The table allows the waveform options for `output` as a whole. Switching off takes none of
  // them, so they are checked again here against an empty set.
  if (what == "off") CheckOptions(context.line, "output off", {});
  const bool run = what == "generator";
  // Switching off also sends a generator block; `run` is what tells ReadGenerator which of the two
  // it is building.
  const GeneratorBlock block = ReadGenerator(context.line, run);
  const Outcome outcome = SendGenerator(link, block);
  return Written(context, outcome, "output " + what, run ? Tr("输出已打开") : Tr("输出已关闭"));
}

int RunTvcc(const CommandContext& context) {
  ExpectWords(context, 2, "velmax-cli LINK tvcc VOLTS");
  const std::string& text = context.line.words[1];
  const std::uint16_t mv = TvccWordOf(text);
  // The result repeats the argument as typed and not the converted word: "3.30" is reported as
  // "TVCC 3.30 V".
  return Written(context, WriteTvcc(context.link, mv), "tvcc", "TVCC " + text + " V");
}

int RunClock(const CommandContext& context) {
  ExpectWords(context, 1, "velmax-cli LINK clock");
  // Read once, when the command starts; milliseconds are not sent.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library counts years from 1900 and months from 0. March 2024 arrives as 124 and 2 and is
  // sent as 2024 and 3.
  const ClockWords words = ClockWordsOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                        local.tm_hour, local.tm_min, local.tm_sec);
  InstrumentLink& link = context.link;
  const Outcome outcome = link.Posted(
      [&] { link.Commands().PostConfirmedWrite10H(reg::kClock, reg::kClockCount, words.data()); });
  link.TakeLuaLines();  // "写寄存器成功", printed below as the result
  char text[64];
  // The text is built from the words that were sent, so it shows what the instrument was given.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", words[0], words[1], words[2],
                words[3], words[4], words[5]);
  if (const int code = ReportOutcome(context, outcome, "clock")) return code;
  if (context.line.json) {
    context.out << JsonObject().Done(Tr("写寄存器成功")).Raw("clock", JsonTime(now)).Text() << "\n";
  } else {
    context.out << Tr("同步时钟 ") << text << Tr("\n写寄存器成功\n");
  }
  return kExitDone;
}

int RunReset(const CommandContext& context) {
  ExpectWords(context, 1, "velmax-cli LINK reset");
  InstrumentLink& link = context.link;
  // "reset" is printed once the register write has been answered; the command does not check the
  // instrument again after that.
  return Written(context, link.Posted([&] {
    link.Commands().PostWrite06H(reg::kReset, reg::kResetProcessor);
  }),
                 "reset", "reset");
}

int RunSearch(const CommandContext& context) {
  ExpectWords(context, 1, "velmax-cli --udp ADDR[:PORT] search [--broadcast ADDR]");
  InstrumentLink& link = context.link;
  const std::vector<FoundInstrument> found = SearchInstruments(link);
  // This command does not go through ReportOutcome, so it has to print the link's log lines
  // itself.
  for (const std::string& line : link.TakeSystemLines()) context.err << line << "\n";
  if (context.line.json) {
    std::string list = "[";
    for (std::size_t i = 0; i < found.size(); ++i) {
      const DeviceRecord& r = found[i].record;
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
                  .Str("line", found[i].line)
                  .Text();
    }
    context.out << JsonObject().Raw("instruments", list + "]").Text() << "\n";
  } else {
    for (const FoundInstrument& one : found) context.out << one.line << "\n";
  }
  // Finding nothing counts as a failure, but only after the output: with --json the empty list has
  // already been printed when the message and the exit status follow.
  if (found.empty()) {
    context.err << Tr("velmax-cli: search: 设备无应答 (no instrument answered)\n");
    return kExitNoAnswer;
  }
  return kExitDone;
}

namespace {

// Bad usage of the program as a whole: one line, and where to read more.
int BadUsage(std::ostream& err, const std::string& message) {
  err << "velmax-cli: " << message << "\n"
      << "Try 'velmax-cli --help' for more information.\n";
  return kExitUsage;
}

// The language chosen for one run, given back when it ends (tests run many in one process).
class LanguageScope {
 public:
  ~LanguageScope() { SetLanguage(before_); }

 private:
  // The language is remembered when the object is created, so the object must exist before the
  // first SetLanguage. The destructor then restores it on every way out of RunCli, exceptions
  // included.
  Language before_ = CurrentLanguage();
};

}  // namespace

// The checks run from cheap to costly: language, command line, version and help, the command's
// name, its options, the link target, and only then the link itself. Usage errors and a link that
// does not open become exit statuses here; other exceptions pass to the caller.
int RunCli(const std::vector<std::string>& all_args, std::ostream& out, std::ostream& err) {
  const LanguageScope language_scope;
  // --lang LANG (or --lang=LANG), anywhere on the line, chooses the language of every text.
  std::vector<std::string> args;
  for (std::size_t i = 0; i < all_args.size(); ++i) {
    const std::string& arg = all_args[i];
    // rfind with position 0 tests for a prefix. Arguments that are not --lang, including a longer
    // word such as "--language", go on to ParseCommandLine unchanged.
    if (arg != "--lang" && arg.rfind("--lang=", 0) != 0) {
      args.push_back(arg);
      continue;
    }
    std::string value;
    if (arg == "--lang") {
      if (i + 1 == all_args.size()) {
        return BadUsage(err, "--lang needs a value (en or zh)");
      }
      // The next argument is taken as the value whatever it looks like, and the index moves past
      // it so that it is not parsed twice.
      value = all_args[++i];
    } else {
      // 7 is the length of "--lang=", so "--lang=zh" leaves "zh".
      value = arg.substr(7);
    }
    const std::optional<Language> language = ParseLanguage(value);
    if (!language) {
      return BadUsage(err, "--lang: \"" + value + "\" is not a language (en or zh)");
    }
    // The choice applies at once, so messages about later arguments already use it. If --lang is
    // repeated, the last one stays.
    SetLanguage(*language);
  }
  CallOptions line;
  try {
    line = ParseCommandLine(args);
  } catch (const UsageError& error) {
    return BadUsage(err, error.what());
  }
  // The version needs neither a command nor a link, and it wins over --help when both are given.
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
    return BadUsage(err, "no command");
  }
  const std::string& command = line.words[0];
  const std::map<std::string, CommandEntry> commands = CommandTable();
  const auto entry = commands.find(command);
  // The name is checked before --help is looked at, so asking for help on an unknown command is an
  // error too.
  if (entry == commands.end()) {
    return BadUsage(err, "unknown command '" + command + "'");
  }
  // Help comes before the options and the link are checked, so it works without a device.
  if (line.help) {
    out << CommandUsage(command);
    return kExitDone;
  }
  try {
    CheckOptions(line, command, entry->second.options);
    const LinkTarget target = ReadLinkTarget(line);
    // Refused here, before the link is opened, so a serial port is not touched for a search that
    // cannot use it.
    if (command == "search" && target.serial) {
      throw UsageError(std::string("search: ") + Tr(kSearchNeedsNetwork) + " (--udp ADDR[:PORT])");
    }
    // Declared outside the inner try so that the link lives until the command has run. The inner
    // handler covers only the opening, which has an exit status of its own.
    std::unique_ptr<InstrumentLink> link;
    try {
      link = std::make_unique<InstrumentLink>(target);
    } catch (const LinkOpenError& error) {
      err << "velmax-cli: the link could not be opened: " << error.what() << "\n";
      return kExitLinkFailed;
    }
    return entry->second.run(CommandContext{*link, line, out, err});
  } catch (const UsageError& error) {
    // Handlers throw UsageError too, with the link already open; unwinding closes it before this
    // line prints.
    err << "velmax-cli: " << error.what() << "\n";
    return kExitUsage;
  }
}

}  // namespace velmax::cli
