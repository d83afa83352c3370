// SPDX-License-Identifier: GPL-3.0-or-later
// lua run: the text as the window's "执行" sends it (the code page's bytes in one 65H frame,
// sent at once), then what the instrument prints to the print port until it has been quiet
// for a while. lua download: a program file through the engine's steps 300-303.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/cli_commands.h"
#include "cli/json_text.h"
#include "core/file_check.h"
#include "core/gb18030.h"
#include "core/lua_texts.h"
#include "core/register_map.h"
#include "link/udp_client.h"

namespace velmax::cli {
namespace {

constexpr int kDefaultQuietMs = 1000;
constexpr int kLongestRunMs = 600000;     // a script that never stops printing is cut off
constexpr int kDownloadGuardMs = 120000;  // 32 blocks, each within its own 500 ms limit
constexpr std::size_t kDatagramBytes = 4096;

// The UDP print port of this run, bound as the window's listener binds it (any local
// address, the given port).
class PrintSocket {
 public:
  PrintSocket(std::uint16_t port, std::string* error) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      *error = std::strerror(errno);
      return;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      *error = std::strerror(errno);
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~PrintSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  PrintSocket(const PrintSocket&) = delete;
  PrintSocket& operator=(const PrintSocket&) = delete;

  bool Open() const { return fd_ >= 0; }

  // One datagram, waiting at most `wait_ms`; false when none came. `from` is the sender's
  // address in network byte order.
  bool Receive(int wait_ms, std::string* bytes, std::uint32_t* from) {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, wait_ms) <= 0) return false;
    char buffer[kDatagramBytes];
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t n =
        ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (n < 0) return false;
    bytes->assign(buffer, static_cast<std::size_t>(n));
    *from = sender.sin_addr.s_addr;
    return true;
  }

 private:
  int fd_ = -1;
};

// The printed text in UTF-8 with CR LF made LF.
std::string PrintedText(const std::string& datagram) {
  std::string text = Gb18030ToUtf8(datagram);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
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
  const std::string bytes = Utf8ToGb18030(words[2]);
  if (bytes.size() > kMaxBlockBytes) {
    throw UsageError(LuaTextTooLongText(bytes.size()));
  }
  std::string error;
  PrintSocket prints(static_cast<std::uint16_t>(port), &error);
  if (!prints.Open()) {
    context.err << "velmax-cli: lua: the print port " << port << " could not be opened: " << error
                << "\n";
    return kExitLinkFailed;
  }
  // Over the network the instrument prints from its own address; only that is shown.
  std::uint32_t instrument = 0;
  const auto udp = context.line.Value("--udp");
  const bool check_sender =
      udp && UdpClient::ParseIPv4(udp->substr(0, udp->rfind(':')), &instrument);

  CliLink& link = context.link;
  const Outcome outcome = link.Immediate([&] {
    link.Commands().Immediate65H(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                 static_cast<std::uint32_t>(bytes.size()));
  });
  if (const int code = ReportOutcome(context, outcome, "lua run")) return code;

  std::string printed;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestRunMs);
  std::string datagram;
  std::uint32_t from = 0;
  while (std::chrono::steady_clock::now() < end && prints.Receive(quiet_ms, &datagram, &from)) {
    if (check_sender && from != instrument) continue;
    const std::string text = PrintedText(datagram);
    if (context.line.json) {
      printed += text;
    } else {
      context.out << text << std::flush;
    }
  }
  if (context.line.json) context.out << JsonObject().Str("printed", printed).Text() << "\n";
  return kExitDone;
}

int RunLuaDownload(const CommandContext& context) {
  const auto& words = context.line.words;
  if (words.size() != 3) throw UsageError("usage: velmax-cli LINK lua download FILE");
  if (const std::string reason = UnreadableFileReason(words[2]); !reason.empty()) {
    throw UsageError(std::string(kLuaFileOpenFailed) + ": " + words[2] + ": " + reason);
  }
  std::ifstream file(words[2], std::ios::binary);
  // One byte past the limit tells a file too large.
  std::string program(kLuaProgramLimitBytes + 1, '\0');
  file.read(program.data(), static_cast<std::streamsize>(program.size()));
  program.resize(static_cast<std::size_t>(file.gcount()));
  if (program.size() > kLuaProgramLimitBytes)
    throw UsageError(std::string(kLuaFileTooLarge) + ": " + words[2]);

  CliLink& link = context.link;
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
                       .Str("result", kLuaDownloadDone)
                       .Int("bytes", static_cast<long long>(program.size()))
                       .Text()
                << "\n";
  } else {
    context.out << kLuaDownloadDone << "\n";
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
