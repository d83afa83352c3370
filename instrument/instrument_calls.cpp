// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/instrument_calls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/acquisition_items.h"
#include "core/device_text.h"
#include "core/gb18030.h"
#include "core/language.h"
#include "core/lua_texts.h"
#include "core/output_words.h"
#include "core/probes.h"
#include "core/readout_format.h"
#include "core/register_map.h"
#include "core/scope_tables.h"

namespace velmax::instrument {
namespace {

// Turns the options of a call into checked requests and carries them out over an InstrumentLink:
// captures, status, digital lines, generator, DC outputs, TVCC, search and Lua scripts. Readers
// such as ReadCaptureOptions and TvccWordOf work without the link and throw UsageError, so a bad
// value is refused before a command goes out. The senders queue a command through Posted or
// Immediate and mostly return its Outcome. AcquireCaptures is the longest path, as it must start
// the acquisition, wait for read-outs and stop it again in that order.
constexpr int kStopTimeoutMs = 5000;
// Bounds --count only. AcquireCaptures does not check it, and CaptureStream passes INT_MAX there
// to let its own limits end the acquisition.
constexpr int kMostCaptures = 10000;
constexpr int kLines = reg::kDioLineCount;
constexpr int kLongestLuaRunMs = 600000;  // a script that never stops printing is cut off
constexpr std::size_t kDatagramBytes = 4096;

// The item index of `text` in `table`; an English word from `aliases` counts as the item of
// its position. UsageError lists the items otherwise.
template <std::size_t N>
int ItemOption(const CallOptions& line, const std::string& option,
               const std::array<std::string_view, N>& table, int start,
               const std::array<std::string_view, N>* aliases = nullptr) {
  // A missing option gives `start` unchecked, so the caller must pass an index that is valid in
  // `table`. A match returns the position, which is why `aliases` must be in the same order as the
  // items.
  const auto value = line.Value(option);
  if (!value) return start;
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] == *value || (aliases && (*aliases)[i] == *value)) return static_cast<int>(i);
  }
  // In English the English words alone: the items are the window's Chinese.
  const bool english_only = aliases && CurrentLanguage() == Language::kEnglish;
  std::string choices;
  for (std::size_t i = 0; i < N; ++i) {
    if (english_only) {
      choices += " " + std::string((*aliases)[i]);
      continue;
    }
    choices += " " + std::string(table[i]);
    if (aliases) choices += "|" + std::string((*aliases)[i]);
  }
  throw UsageError(option + ": '" + *value + "' is not one of" + choices);
}

// A range item, its "±" optional ("13.8V" reads as "±13.8V").
int RangeOption(const CallOptions& line, const std::string& option) {
  const auto value = line.Value(option);
  if (!value) return 0;  // item 0 at start-up, as the window selects it
  for (std::size_t i = 0; i < items::kRangeItems.size(); ++i) {
    const std::string_view item = items::kRangeItems[i];
    // The sign is taken off by its length in bytes, which is two in UTF-8, and not as one
    // character. This relies on each range item beginning with it.
    const std::string_view bare = item.substr(std::string_view("±").size());
    if (item == *value || bare == *value) return static_cast<int>(i);
  }
  std::string choices;
  for (std::string_view item : items::kRangeItems) choices += " " + std::string(item);
  throw UsageError(option + ": '" + *value + "' is not one of" + choices);
}

// Bit 0 is D0, so the word 5 (binary 101) gives D0=1 D1=0 D2=1 and zeros for the lines after them.
std::string BitsText(const char* name, std::uint16_t word) {
  std::string text = name;
  for (int line = 0; line < kLines; ++line) {
    text += " D" + std::to_string(line) + "=" + (((word >> line) & 1) ? "1" : "0");
  }
  return text;
}

// The UDP print port of this run, bound as the window's listener binds it (any local
// address, the given port).
class PrintSocket {
 public:
  // A constructor that fails leaves fd_ at -1 and the reason in `error`; nothing is thrown, so the
  // caller has to ask Open() before it receives.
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
      // Marks the socket as not open and keeps the destructor from closing the same descriptor a
      // second time.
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
    // A timeout and a failed poll both give false, and RunLuaText takes either as the end of the
    // printing.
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
    // Only a CR directly before an LF is dropped. A CR alone, or one that ends the datagram, stays
    // in the text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

// Settings whose option is missing get item 0, apart from the rate, which has its own default
// index. Fields with no such fallback, for instance the timeout and the count, keep what
// CaptureRequest was built with.
CaptureRequest ReadCaptureOptions(const CallOptions& line) {
  static constexpr std::array<std::string_view, 3> kModeAliases = {"auto", "normal", "single"};
  static constexpr std::array<std::string_view, 2> kEdgeAliases = {"falling", "rising"};
  CaptureRequest request;
  scope::AcquisitionSettings& s = request.settings;
  s.rate_index = ItemOption(line, "--rate", items::kRateItems, scope::kDefaultRateIndex);
  s.depth_index = ItemOption(line, "--depth", items::kDepthItems, 0);
  s.ch1_range = RangeOption(line, "--range1");
  s.ch2_range = RangeOption(line, "--range2");
  s.trigger_mode = ItemOption(line, "--trigger-mode", scope::kTriggerModeItems, 0, &kModeAliases);
  s.trigger_channel = ItemOption(line, "--trigger-channel", scope::kTriggerChannelItems, 0);
  s.trigger_edge = ItemOption(line, "--trigger-edge", scope::kTriggerEdgeItems, 0, &kEdgeAliases);
  s.measuring_mode = ItemOption(line, "--mode", items::kModeItems, 0, &kModeKeys);
  request.current_range = ItemOption(line, "--current-range", items::kCurrentRangeItems, 0);
  if (const auto level = line.Value("--trigger-level")) {
    s.trigger_level =
        static_cast<int>(ReadInteger("--trigger-level", *level, 0, scope::kTriggerLevelMax));
  }
  if (const auto position = line.Value("--trigger-position")) {
    s.trigger_position = static_cast<int>(
        ReadInteger("--trigger-position", *position, 0, scope::kTriggerPositionMax));
  }
  if (const auto channels = line.Value("--channels")) {
    // CH1 is always on, as CheckBoxEnCH1 in the window; CH2 follows the option.
    if (*channels == "1") {
      request.write_ch2 = false;
    } else if (*channels != "1,2") {
      throw UsageError("--channels: '" + *channels + "' is not 1 or 1,2 (CH1 is always on)");
    }
  }
  s.ch1_enabled = true;
  // Set after --channels has been read, so that the channel switched on in the instrument and the
  // channel written out agree.
  s.ch2_enabled = request.write_ch2;
  if (const auto timeout = line.Value("--timeout")) {
    request.timeout_ms = static_cast<int>(ReadInteger("--timeout", *timeout, 1, 3600000));
  }
  if (const auto count = line.Value("--count")) {
    request.count = static_cast<int>(ReadInteger("--count", *count, 1, kMostCaptures));
  }
  if (const auto format = line.Value("--format")) {
    if (*format != "csv" && *format != "json") {
      throw UsageError("--format: '" + *format + "' is not csv or json");
    }
    request.json_file = *format == "json";
  }
  request.file = line.Value("-o").value_or("");
  request.measure = line.flags.count("--measure") != 0;
  // "10" or "x10" (x1, x10, x100 or any factor typed).
  auto probe = [&line](const char* option) {
    const auto text = line.Value(option);
    if (!text) return 1.0;
    const std::optional<double> factor = ParseProbeFactor(*text);
    if (!factor) {
      throw UsageError(std::string(option) + ": '" + *text +
                       "' is not a probe factor (1, 10, 100, x10 or a number from 0.001 to "
                       "1000000)");
    }
    return *factor;
  };
  // Without the option the factor is 1, which leaves the samples as they are. AppliedProbes later
  // decides whether a typed factor counts in the chosen measuring mode.
  request.ch1_probe = probe("--probe1");
  request.ch2_probe = probe("--probe2");
  return request;
}

AcquireResult AcquireCaptures(InstrumentLink& link, const CaptureRequest& request,
                              const CaptureSink& each) {
  const scope::AcquisitionSettings& s = request.settings;
  // Depth and rate come from the same settings as the block sent below, and the link has them
  // before the acquisition starts, so that the read-outs match what was asked for.
  link.SetSampleCount(scope::DepthSamples(s.depth_index));
  link.SetSampleRateIndex(s.rate_index);

  AcquireResult result;
  const scope::AcquisitionBlock block = scope::BuildAcquisitionBlock(s);
  result.step = Tr("启动采集");
  result.outcome = link.Immediate([&] {
    link.Commands().Immediate10H(reg::kAcquisitionBlock, reg::kAcquisitionBlockCount, block.data());
  });
  if (!result.outcome.Answered()) return result;
  link.SetAutoReadWave(true);
  // The order matters: automatic read-outs go off first so that no new one begins, the running one
  // gets up to kStopTimeoutMs to finish, and only then is 0 written to the run register. Both the
  // normal end and the interrupted one use it.
  const auto stop = [&] {
    link.SetAutoReadWave(false);
    link.RunUntilIdle(kStopTimeoutMs);
    return link.Immediate([&] { link.Commands().Immediate06H(reg::kAcquisitionRun, 0); });
  };
  bool ready = true;
  try {
    // The timeout applies to each capture anew: with a count of 3 and 1000 ms the waits may add up
    // to 3000 ms. The wait ends on a finished read-out or a refusal, and the second WaveReady
    // tells them apart, so `ready` is false after a refusal as after a timeout.
    for (int taken = 0; taken < request.count && ready && !result.stopped; ++taken) {
      // A refused block ends it: the engine would start the read-out again and again.
      ready = link.RunUntil([&] { return link.Commands().WaveReady() || link.Refused(); },
                            request.timeout_ms) &&
              link.Commands().WaveReady();
      if (!ready) break;
      // The engine runs only inside RunUntil: the capture stays whole while `each` reads it.
      result.stopped =
          !each(link.Commands().TakeCapture(), static_cast<std::int64_t>(std::time(nullptr)));
    }
  } catch (const Interrupted&) {
    // Interrupted while waiting: the acquisition is stopped before the interruption goes on,
    // uninterrupted itself, so that the link is ready for the next call.
    std::function<bool()> interruption = link.TakeInterruption();
    stop();
    // Drops a refusal from the broken-off work, so that it is not left for the next wait, which
    // looks at Refused() too.
    link.TakeRefusal();
    link.SetInterruption(std::move(interruption));
    throw;
  }
  const Outcome stopped = stop();
  if (!ready) {
    result.step = Tr("读取波形");
    // The stop's own outcome is not used here, as an answered stop would hide the missing
    // read-out. A refusal stays in the link; CaptureStream::Run takes it from there and puts it in
    // place of the missing answer.
    result.outcome = Outcome{};
    return result;
  }
  result.step = Tr("停止采集");
  result.outcome = stopped;
  return result;
}

CaptureCsvInfo CaptureInfo(const CaptureRequest& request, const Capture& capture,
                           std::int64_t taken) {
  return CaptureInfo(request, capture.sample_rate_index, capture.sample_count, taken);
}

// Takes the two numbers of the capture instead of the capture itself, so it also serves a caller
// that holds only those. Ranges, mode and current range come from the request, which must be the
// one the capture was taken with.
CaptureCsvInfo CaptureInfo(const CaptureRequest& request, int sample_rate_index,
                           std::uint32_t sample_count, std::int64_t taken) {
  CaptureCsvInfo info;
  info.sample_rate_index = sample_rate_index;
  info.sample_count = sample_count;
  info.ch1_range_index = request.settings.ch1_range;
  info.ch2_range_index = request.settings.ch2_range;
  info.measuring_mode = request.settings.measuring_mode;
  info.current_range_index = request.current_range;
  info.local_time = LocalTimeText(static_cast<std::time_t>(taken));
  // The factors that apply in this mode are recorded, not the ones typed, so that the description
  // agrees with the scaled samples.
  const ProbeFactors probes = AppliedProbes(request);
  info.ch1_probe = probes.ch1;
  info.ch2_probe = probes.ch2;
  return info;
}

ProbeFactors AppliedProbes(const CaptureRequest& request) {
  return velmax::AppliedProbes(ProbeFactors{request.ch1_probe, request.ch2_probe},
                               request.settings.measuring_mode);
}

// Both `capture` and `scaled` should outlive the use of the returned reference, which is passed on
// as the core function gives it.
const Capture& ScaledByProbes(const CaptureRequest& request, const Capture& capture,
                              Capture& scaled) {
  return velmax::ScaledByProbes(capture, AppliedProbes(request), scaled);
}

// The pointers lead into the capture's own sample buffers, so they hold only while the capture
// lives and is not changed. A null ch2 stands for a channel that is not to be written.
CaptureCsvChannels CaptureChannels(const CaptureRequest& request, const Capture& capture) {
  CaptureCsvChannels channels;
  channels.ch1 = capture.ch1.data();
  channels.ch2 = request.write_ch2 ? capture.ch2.data() : nullptr;
  return channels;
}

// In the high-side current mode CH1 carries a current, the same case in which its probe factor is
// left out.
std::string_view Ch1Unit(const CaptureRequest& request) {
  return request.settings.measuring_mode == items::kModeHighSideCurrent ? "mA" : "V";
}

Outcome ReadStatus(InstrumentLink& link) {
  return link.Posted(
      [&] { link.Commands().PostRead03H(reg::kStatusBlock, reg::kStatusBlockCount); });
}

std::string DioText(const DeviceStatus& state) {
  // The words follow the register addresses: 0x000A lies two after 0x0008, hence index 2 for Y.
  return BitsText("X (0x0008):", state.DioWords[0]) + "\n" +
         BitsText("Y (0x000A):", state.DioWords[2]) + "\n";
}

std::string StatusText(const DeviceStatus& state) {
  std::string text;
  // One index ties together the caption, the reading and its format, so the three must keep the
  // same order.
  for (int i = 0; i < kReadoutCount; ++i) {
    text += std::string(TrView(kReadoutRows[static_cast<std::size_t>(i)].caption)) +
            FormatReadout(i, state.Readings[static_cast<std::size_t>(i)]) + "\n";
  }
  return text + DioText(state);
}

// For "D3=1" the equals sign is at 2, so the line is the one character after the letter and the
// value is what follows the sign. The first letter is checked before this, so `equals` is at least
// 1 and the length cannot wrap. "D=10" passes the length test but leaves an empty line number,
// which ReadInteger refuses.
DioSetting ReadDioSetting(const std::string& word) {
  const std::size_t equals = word.find('=');
  if (word.size() < 4 || equals == std::string::npos || (word[0] != 'D' && word[0] != 'Y')) {
    throw UsageError("dio: '" + word + "' is not Dn=0|1 or Yn=0|1");
  }
  DioSetting setting;
  setting.coil = word[0] == 'Y';
  setting.line = static_cast<int>(
      ReadInteger("dio " + word.substr(0, equals), word.substr(1, equals - 1), 0, kLines - 1));
  setting.value = static_cast<int>(ReadInteger("dio " + word, word.substr(equals + 1), 0, 1));
  return setting;
}

Outcome WriteDio(InstrumentLink& link, const DioSetting& s) {
  // Each write as the panel posts it: the slot holds one command.
  return link.Posted([&] {
    // The two kinds use different commands: Y writes a single coil at the line's number, its value
    // in bit 0 of the byte, while D writes a whole register counted from kDioSetting0.
    if (s.coil) {
      const std::uint8_t bit = static_cast<std::uint8_t>(s.value);
      link.Commands().PostWrite0FH(static_cast<std::uint16_t>(s.line), 1, &bit);
    } else {
      link.Commands().PostWrite06H(static_cast<std::uint16_t>(reg::kDioSetting0 + s.line),
                                   static_cast<std::uint16_t>(s.value));
    }
  });
}

GeneratorBlock ReadGenerator(const CallOptions& line, bool run) {
  // The generator boxes' start values: 1-正弦波, 10000 mV, 0 mV, 1000 Hz, 50 %.
  const auto value = [&](const std::string& option, const char* start, long long minimum,
                         long long maximum) {
    return ReadInteger(option, line.Value(option).value_or(start), minimum, maximum);
  };
  // The wave type as its index, its item ("2-方波") or its English word.
  static constexpr std::array<std::string_view, 4> kTypeWords = {"none", "sine", "square",
                                                                 "triangle"};
  int type = -1;
  const std::string type_text = line.Value("--type").value_or("1");
  for (std::size_t i = 0; i < kWaveTypeItems.size(); ++i) {
    if (kWaveTypeItems[i] == type_text || kTypeWords[i] == type_text) type = static_cast<int>(i);
  }
  // No item or word matched, so the text is read as an index. The default "1" takes this way and
  // gives the sine.
  if (type < 0) {
    type = static_cast<int>(ReadInteger("--type", type_text, 0, kWaveTypeItems.size() - 1));
  }
  const long long vpp = value("--vpp", "10000", 0, 20000);
  const long long offset = value("--offset", "0", -10000, 10000);
  const long long frequency = value("--freq", "1000", 0, 100000);
  const long long duty = value("--duty", "50", 0, 100);
  try {
    // The limits above check each value alone; GeneratorFromValues can still refuse them, and its
    // message is passed on as a usage error. The frequency is at most 100000 here, so the cast
    // loses nothing.
    return GeneratorBlockWords(GeneratorFromValues(
        type, vpp, offset, static_cast<std::int32_t>(frequency), duty, run ? 1 : 0));
  } catch (const OutputRangeError& refused) {
    throw UsageError(refused.what());
  }
}

// Used for starting and for stopping: the run word is part of the block, so a stop sends all the
// settings again with run 0.
Outcome SendGenerator(InstrumentLink& link, const GeneratorBlock& block) {
  return link.Immediate([&] {
    link.Commands().Immediate10H(reg::kGeneratorBlock, reg::kGeneratorBlockCount, block.data());
  });
}

std::uint16_t DcWordOf(bool voltage, const std::string& text) {
  const std::string_view name = voltage ? kDcVoltageName : kDcCurrentName;
  // Cleared first because strtoll reports overflow only through errno and leaves an old value in
  // place otherwise.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE) {
    throw UsageError(NotAnIntegerText(name, text));
  }
  try {
    return voltage ? DcVoltageWordOf(value) : DcCurrentWordOf(value);
  } catch (const OutputRangeError& refused) {
    throw UsageError(refused.what());
  }
}

// `voltage` must be the same as in the DcWordOf call that made `word`: the word itself does not
// show which of the two registers it was scaled for.
Outcome WriteDc(InstrumentLink& link, bool voltage, std::uint16_t word) {
  const std::uint16_t r = voltage ? reg::kDacVoltMv : reg::kDacCurrUa;
  return link.Posted([&] { link.Commands().PostWrite06H(r, word); });
}

std::uint16_t TvccWordOf(const std::string& text) {
  bool item = false;
  for (std::string_view choice : kTvccItems) item = item || choice == text;
  if (!item) {
    std::string items;
    for (std::string_view choice : kTvccItems) items += " " + std::string(choice);
    throw UsageError("tvcc: '" + text + "' is not one of" + items);
  }
  // strtod takes the number at the front and ignores whatever follows it, so it is the list test
  // above that keeps other texts out.
  const auto mv = TvccMillivoltsOf(std::strtod(text.c_str(), nullptr));
  if (!mv) throw UsageError("tvcc: '" + text + "' does not fit the register");
  return *mv;
}

Outcome WriteTvcc(InstrumentLink& link, std::uint16_t millivolts) {
  return link.Posted([&] { link.Commands().PostWrite06H(reg::kTvccMv, millivolts); });
}

std::vector<FoundInstrument> SearchInstruments(InstrumentLink& link) {
  std::vector<FoundInstrument> found;
  link.OnSearchReply([&](const DeviceRecord& record) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    found.push_back({record, SearchLine({local.tm_hour, local.tm_min, local.tm_sec}, record)});
  });
  link.Posted([&] { link.Commands().PostDeviceSearch(); });
  // The handler refers to the local `found`, so it is taken off before the function returns.
  // Replies are kept as they come: an instrument that answers twice is listed twice.
  link.OnSearchReply(nullptr);
  return found;
}

LuaRunResult RunLuaText(InstrumentLink& link, const std::string& utf8, std::uint16_t print_port,
                        int quiet_ms, std::optional<std::uint32_t> sender,
                        const std::function<void(const std::string&)>& printed) {
  const std::string bytes = Utf8ToGb18030(utf8);
  // The limit is on the GB18030 bytes that are sent, not on the UTF-8 text: a common Chinese
  // character takes 3 bytes in UTF-8 but 2 here. The test comes before the port is bound and
  // anything goes out.
  if (bytes.size() > kMaxBlockBytes) throw UsageError(LuaTextTooLongText(bytes.size()));
  LuaRunResult result;
  // Bound before the text goes out, so that nothing printed at once is missed.
  PrintSocket prints(print_port, &result.port_error);
  // The script is not sent when the port cannot be bound; port_error tells the caller why.
  if (!prints.Open()) return result;
  result.outcome = link.Immediate([&] {
    link.Commands().Immediate65H(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                 static_cast<std::uint32_t>(bytes.size()));
  });
  if (!result.outcome.Answered()) return result;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestLuaRunMs);
  std::string datagram;
  std::uint32_t from = 0;
  // Ends after `quiet_ms` without a datagram, or at the overall limit. That limit is looked at
  // only before a wait, so with a quiet time of 2000 ms the loop can last up to about 602000 ms.
  while (std::chrono::steady_clock::now() < end && prints.Receive(quiet_ms, &datagram, &from)) {
    // A datagram from another address is not printed, but it did end the wait, so the quiet time
    // starts again.
    if (sender && from != *sender) continue;
    printed(PrintedText(datagram));
  }
  return result;
}

}  // namespace velmax::instrument
