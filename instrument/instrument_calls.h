// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's calls on InstrumentLink that velmax-cli's commands and the Python module share:
// the values read from options named as the command line names them (--rate 1M), each call's
// exchanges through the engine, and how they ended. The caller reports the outcome in its own way
// (an exit status and a message, or an exception); nothing here prints.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/acquisition_block.h"
#include "core/capture.h"
#include "core/capture_csv.h"
#include "core/device_record.h"
#include "core/generator_block.h"
#include "core/language.h"
#include "core/probes.h"
#include "instrument/call_options.h"
#include "instrument/instrument_link.h"

namespace velmax::instrument {

// What the window shows for an exchange that was not answered, and for a refusal.
constexpr std::string_view kNoAnswerWords = VX_TEXT("设备无应答");
constexpr std::string_view kRefusedWords = VX_TEXT("设备拒绝");

// The measuring modes of "测量模式" in ASCII: --mode takes them beside the items, and JSON
// names the mode by them.
constexpr std::array<std::string_view, 3> kModeKeys = {"scope", "current", "multichannel"};

// A capture as the options ask for it (the window's start values where an option is left out).
struct CaptureRequest {
  scope::AcquisitionSettings settings;
  int current_range = 0;
  bool write_ch2 = true;
  std::string file;  // -o; empty: standard output
  bool measure = false;
  int timeout_ms = 10000;
  int count = 1;           // --count: read-outs in a row
  bool json_file = false;  // --format json
  // --probe1, --probe2: the factors the channels' values are multiplied by in what is
  // written, measured and shown; the instrument is asked for the same words either way.
  double ch1_probe = 1.0;
  double ch2_probe = 1.0;
};

// The factors the capture's samples are multiplied by: the chosen ones, but none on CH1 in the
// high-side current mode (core/probes.h).
ProbeFactors AppliedProbes(const CaptureRequest& request);
// The capture with each channel's first sample_count samples multiplied by its applied probe
// factor (the capture itself where both are 1).
const Capture& ScaledByProbes(const CaptureRequest& request, const Capture& capture,
                              Capture& scaled);
// Raises UsageError naming the option and listing the items.
CaptureRequest ReadCaptureOptions(const CallOptions& line);

// "启动采集", the read-outs of "自动刷新波形" until `request.count` captures were handed to
// `each` (the engine's capture, whole while `each` runs, and the time_t when its read-out
// ended), then "停止采集" once the engine is idle, so that its answer is the one seen. `each`
// returns false to end the read-outs early (the stop is sent all the same).
struct AcquireResult {
  Outcome outcome;       // of the step that failed, or answered
  std::string step;      // that step: "启动采集", "读取波形" or "停止采集"
  bool stopped = false;  // `each` ended the read-outs
};
using CaptureSink = std::function<bool(const Capture& capture, std::int64_t taken)>;
AcquireResult AcquireCaptures(InstrumentLink& link, const CaptureRequest& request,
                              const CaptureSink& each);

// What the capture file's comment lines say, and its channels (CH2 when it was asked for).
CaptureCsvInfo CaptureInfo(const CaptureRequest& request, const Capture& capture,
                           std::int64_t taken);
// The same of a capture known by its rate and sample count alone (a streamed capture's copy).
CaptureCsvInfo CaptureInfo(const CaptureRequest& request, int sample_rate_index,
                           std::uint32_t sample_count, std::int64_t taken);
CaptureCsvChannels CaptureChannels(const CaptureRequest& request, const Capture& capture);
// "mA" for CH1 in the high-side current mode, else "V".
std::string_view Ch1Unit(const CaptureRequest& request);

// The status block once (the readouts and the D-line words), and its text as `status` prints it.
Outcome ReadStatus(InstrumentLink& link);
std::string StatusText(const DeviceStatus& state);
// "X (0x0008): D0=0 ... D9=0" and the same of Y (0x000A), one line each.
std::string DioText(const DeviceStatus& state);

// One D-line write: Dn (register 0x0140 + n, as the tick box CheckBoxDn) or coil Yn (as the
// button SpeedButtonYn).
struct DioSetting {
  bool coil = false;
  int line = 0;
  int value = 0;
  std::string Name() const { return (coil ? "Y" : "D") + std::to_string(line); }
};
// "D3=1" or "Y0=0"; UsageError otherwise.
DioSetting ReadDioSetting(const std::string& word);
Outcome WriteDio(InstrumentLink& link, const DioSetting& setting);

// The generator's block from --type, --vpp, --offset, --freq and --duty (the boxes' start
// values where left out); `run` plays ("开始输出") or stops ("停止输出"). UsageError names a
// value that does not fit; nothing is sent then.
GeneratorBlock ReadGenerator(const CallOptions& line, bool run);
Outcome SendGenerator(InstrumentLink& link, const GeneratorBlock& block);

// The DC voltage (mV) or current (uA) as its register word, or UsageError in the window's words.
std::uint16_t DcWordOf(bool voltage, const std::string& text);
Outcome WriteDc(InstrumentLink& link, bool voltage, std::uint16_t word);

// The TVCC of one of the window's items ("3.3") in mV, or UsageError listing the items.
std::uint16_t TvccWordOf(const std::string& text);
Outcome WriteTvcc(InstrumentLink& link, std::uint16_t millivolts);

// The network search: every instrument that answered the broadcast, with its list line.
struct FoundInstrument {
  DeviceRecord record;
  std::string line;  // as the window lists it
};
std::vector<FoundInstrument> SearchInstruments(InstrumentLink& link);

// Lua text as "执行" sends it, then what the instrument prints to the print port until it has
// been quiet for `quiet_ms`; each piece of printed text (UTF-8, CR LF made LF) goes to
// `printed` as it comes. Only datagrams from `sender` (network byte order) count when it is
// given. UsageError when the text is too long for one frame.
struct LuaRunResult {
  Outcome outcome;
  std::string port_error;  // the print port could not be opened: why (nothing was sent)
};
LuaRunResult RunLuaText(InstrumentLink& link, const std::string& utf8, std::uint16_t print_port,
                        int quiet_ms, std::optional<std::uint32_t> sender,
                        const std::function<void(const std::string&)>& printed);

}  // namespace velmax::instrument
