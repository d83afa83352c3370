// SPDX-License-Identifier: GPL-3.0-or-later
// lua run: the text as the window's "执行" sends it (the code page's bytes in one 65H frame,
// sent at once), then what the instrument prints to the print port until it has been quiet
// for a while. lua download: a program file through the engine's steps 300-303.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "cli/cli_commands.h"
#include "cli/json_text.h"
#include "core/file_check.h"
#include "core/language.h"
#include "core/lua_texts.h"
#include "core/register_map.h"
#include "instrument/instrument_calls.h"
#include "link/udp_client.h"

namespace velmax::cli {
namespace {

constexpr int kDefaultQuietMs = 1000;
constexpr int kLongestRunMs = 600000;     // the longest --quiet
constexpr int kDownloadGuardMs = 120000;  // 32 blocks, each within its own 500 ms limit

// "-" names standard input, read to its end (at most `limit` + 1 bytes, so that a text too
// long is told as such).
std::string StandardInput(std::size_t limit) {
  std::string text;
  std::istreambuf_iterator<char> in(std::cin);
  for (; in != std::istreambuf_iterator<char>() && text.size() <= limit; ++in) text += *in;
  return text;
}

int RunLuaText(const CommandContext& context) {
  const auto& words = context.line.words;
  if (words.size() != 3) throw UsageError("usage: velmax-cli LINK lua run TEXT");
  const long long port = ReadInteger(
      "--print-port", context.line.Value("--print-port").value_or(std::to_string(reg::kPrintPort)),
      1, 65535);
  const int quiet_ms = static_cast<int>(ReadInteger(
      "--quiet", context.line.Value("--quiet").value_or(std::to_string(kDefaultQuietMs)), 1,
      kLongestRunMs));
  // Over the network the instrument prints from its own address; only that is shown.
  std::optional<std::uint32_t> sender;
  std::uint32_t instrument = 0;
  const LinkTarget target = ReadLinkTarget(context.line);
  if (!target.serial && UdpClient::ParseIPv4(target.address, &instrument)) sender = instrument;
  const std::string text = words[2] == "-" ? StandardInput(kLuaProgramLimitBytes) : words[2];
  std::string printed;
  const LuaRunResult run = RunLuaText(context.link, text, static_cast<std::uint16_t>(port),
                                      quiet_ms, sender, [&](const std::string& text) {
                                        if (context.line.json) {
                                          printed += text;
                                        } else {
                                          context.out << text << std::flush;
                                        }
                                      });
  if (!run.port_error.empty()) {
    context.err << "velmax-cli: lua: the print port " << port
                << " could not be opened: " << run.port_error << "\n";
    return kExitLinkFailed;
  }
  if (const int code = ReportOutcome(context, run.outcome, "lua run")) return code;
  if (context.line.json) context.out << JsonObject().Str("printed", printed).Text() << "\n";
  return kExitDone;
}

int RunLuaDownload(const CommandContext& context) {
  const auto& words = context.line.words;
  if (words.size() != 3) throw UsageError("usage: velmax-cli LINK lua download FILE");
  std::string program;
  if (words[2] == "-") {
    program = StandardInput(kLuaProgramLimitBytes);
  } else {
    if (const std::string reason = UnreadableFileReason(words[2]); !reason.empty()) {
      throw UsageError(std::string(Tr(kLuaFileOpenFailed)) + ": " + words[2] + ": " + reason);
    }
    std::ifstream file(words[2], std::ios::binary);
    // One byte past the limit tells a file too large.
    program.assign(kLuaProgramLimitBytes + 1, '\0');
    file.read(program.data(), static_cast<std::streamsize>(program.size()));
    program.resize(static_cast<std::size_t>(file.gcount()));
  }
  if (program.size() > kLuaProgramLimitBytes)
    throw UsageError(std::string(Tr(kLuaFileTooLarge)) + ": " + words[2]);

  InstrumentLink& link = context.link;
  const Outcome outcome = link.Posted(
      [&] {
        link.Commands().PostLuaDownload(reinterpret_cast<const std::uint8_t*>(program.data()),
                                        static_cast<std::uint32_t>(program.size()));
      },
      kDownloadGuardMs);
  bool done = false;
  for (const std::string& line : link.TakeLuaLines()) {
    done = done || line == kLuaDownloadDone;
    if (line != kLuaDownloadDone) context.err << line << "\n";
  }
  if (!done) {
    return ReportOutcome(context, outcome.kind == Outcome::Kind::kRefused ? outcome : Outcome{},
                         "lua download");
  }
  for (const std::string& line : link.TakeSystemLines()) context.err << line << "\n";
  if (context.line.json) {
    context.out << JsonObject()
                       .Done(Tr(kLuaDownloadDone))
                       .Int("bytes", static_cast<long long>(program.size()))
                       .Text()
                << "\n";
  } else {
    context.out << Tr(kLuaDownloadDone) << "\n";
  }
  return kExitDone;
}

}  // namespace

int RunLua(const CommandContext& context) {
  const auto& words = context.line.words;
  if (words.size() >= 2 && words[1] == "run") return RunLuaText(context);
  if (words.size() >= 2 && words[1] == "download") {
    CheckOptions(context.line, "lua download", {});
    return RunLuaDownload(context);
  }
  throw UsageError("usage: velmax-cli LINK lua run TEXT | lua download FILE");
}

}  // namespace velmax::cli
