// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade: "2.进入Boot" (0xFF7F = 2), then the engine's upgrade steps from 2000 with the
// image, as "3.开始下载" runs them; the window's progress texts go to standard error, each
// once when it changes.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/json_text.h"
#include "core/file_check.h"
#include "core/lua_texts.h"
#include "core/register_map.h"
#include "core/upgrade_texts.h"

namespace velmax::cli {
namespace {

constexpr int kUpgradeGuardMs = 30 * 60 * 1000;  // the engine's limits and retries end it

std::string WithoutFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int RunUpgrade(const CommandContext& context) {
  const auto& words = context.line.words;
  if (words.size() != 2) throw UsageError("usage: velmax-cli --serial PATH upgrade IMAGE");
  // As in the window: the boot loader takes its image over USB only.
  if (!context.line.Has("--serial")) throw UsageError(Tr(kUpgradeNeedsUsb));
  if (const std::string reason = UnreadableFileReason(words[1]); !reason.empty()) {
    throw UsageError(std::string(kLuaFileOpenFailed) + ": " + words[1] + ": " + reason);
  }
  std::ifstream file(words[1], std::ios::binary);
  std::vector<std::uint8_t> image(kMaxImageBytes + 1);
  file.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
  image.resize(static_cast<std::size_t>(file.gcount()));
  if (image.empty()) throw UsageError("upgrade: " + words[1] + " is empty");
  if (image.size() > kMaxImageBytes)
    throw UsageError(std::string(kImageTooLarge) + ": " + words[1]);

  InstrumentLink& link = context.link;
  const Outcome boot =
      link.Posted([&] { link.Commands().PostWrite06H(reg::kReset, reg::kEnterBootLoader); });
  if (const int code = ReportOutcome(context, boot, Tr("upgrade: 2.进入Boot"))) return code;

  // Memo1's lines as they come; of the label only the progress, with the time beside it
  // (the stages the label shows are Memo1 lines as well).
  std::string progress;
  std::string elapsed;
  link.OnSystemLine([&](const std::string& line) { context.err << line << "\n"; });
  link.OnUpgradeLabel(
      [&](const std::string& label) {
        if (label.rfind(Tr("进度"), 0) != 0 || label == progress) return;
        progress = label;
        context.err << progress << (elapsed.empty() ? "" : "  ") << elapsed << "\n";
      },
      [&](const std::string& time) { elapsed = time; });
  link.SetUpgradeFileName(WithoutFolder(words[1]));
  context.err << ImageSummaryText(image.data(), image.size()) << "\n";
  const EngineCommands::UpgradeEnd end = link.Upgrade(image, kUpgradeGuardMs);
  link.OnUpgradeLabel(nullptr, nullptr);
  link.OnSystemLine(nullptr);
  if (end != EngineCommands::UpgradeEnd::kSucceeded) {
    const Outcome outcome = link.LastOutcome();
    return ReportOutcome(context, outcome.kind == Outcome::Kind::kRefused ? outcome : Outcome{},
                         "upgrade");
  }
  if (context.line.json) {
    context.out << JsonObject()
                       .Done(Tr("5.升级成功，已复位"))
                       .Int("bytes", static_cast<long long>(image.size()))
                       .Text()
                << "\n";
  } else {
    context.out << "upgrade " << WithoutFolder(words[1]) << ": " << image.size() << " bytes\n";
  }
  return kExitDone;
}

}  // namespace velmax::cli
