// SPDX-License-Identifier: GPL-3.0-or-later
// spectrum: captures taken as `capture` takes them (its options; -o the file of the last one),
// then the spectrum of each written channel as the window's spectrum view computes it,
// averaged over --count captures: the peak's frequency and level, and with --json the whole
// magnitude list.
#include <ostream>
#include <string>
#include <string_view>

#include "cli/cli_capture.h"
#include "cli/json_text.h"
#include "core/acquisition_items.h"
#include "core/language.h"
#include "core/measurements.h"
#include "core/spectrum.h"

namespace velmax::cli {
namespace {

struct SpectrumOptions {
  SpectrumWindow window = SpectrumWindow::Hann;
  SpectrumUnit unit = SpectrumUnit::Dbv;
};

SpectrumOptions ReadSpectrumOptions(const CallOptions& line) {
  SpectrumOptions options;
  if (const auto window = line.Value("--window")) {
    const int index = SpectrumWindowIndex(*window);
    if (index < 0) {
      std::string choices;
      for (std::string_view key : kSpectrumWindowKeys) choices += " " + std::string(key);
      throw UsageError("--window: '" + *window + "' is not one of" + choices);
    }
    options.window = static_cast<SpectrumWindow>(index);
  }
  if (const auto unit = line.Value("--unit")) {
    if (*unit == "dBV") {
      options.unit = SpectrumUnit::Dbv;
    } else if (*unit == "V") {
      options.unit = SpectrumUnit::Volts;
    } else {
      throw UsageError("--unit: '" + *unit + "' is not one of dBV V");
    }
  }
  return options;
}

// "CH1 峰值 1.000kHz -3.01dBV", or "--" for both when the channel has no tone.
std::string PeakLine(const char* name, const Spectrum& spectrum, SpectrumUnit unit,
                     std::string_view level_unit) {
  const std::optional<SpectrumPeak> peak = FindSpectrumPeak(spectrum);
  if (!peak) return std::string(name) + Tr(" 峰值 -- --\n");
  return std::string(name) + Tr(" 峰值 ") + FrequencyText(peak->frequency_hz) + " " +
         SpectrumLevelText(peak->rms, unit, level_unit) + "\n";
}

std::string ChannelJson(const Spectrum& spectrum, SpectrumUnit unit, std::string_view level_unit) {
  JsonObject object;
  const std::string unit_text =
      unit == SpectrumUnit::Dbv ? "dB" + std::string(level_unit) : std::string(level_unit);
  object.Str("unit", unit_text);
  const std::optional<SpectrumPeak> peak = FindSpectrumPeak(spectrum);
  if (peak) {
    JsonObject p;
    p.Num("frequency_hz", peak->frequency_hz)
        .Num("level", SpectrumLevel(peak->rms, unit))
        .Int("bin", static_cast<long long>(peak->bin));
    object.Raw("peak", p.Text());
  } else {
    object.Raw("peak", "null");
  }
  std::string list = "[";
  for (std::size_t k = 0; k < spectrum.rms.size(); ++k) {
    if (k) list += ", ";
    list += JsonNumber(SpectrumLevel(spectrum.rms[k], unit));
  }
  object.Raw("magnitude", list + "]");
  return object.Text();
}

}  // namespace

int RunSpectrum(const CommandContext& context) {
  if (context.line.words.size() != 1) {
    throw UsageError("usage: velmax-cli LINK spectrum [OPTIONS]");
  }
  const CaptureRequest request = ReadCaptureOptions(context.line);
  const SpectrumOptions options = ReadSpectrumOptions(context.line);
  const std::string_view ch1_unit = Ch1Unit(request);
  // --count N: the mean power of N captures in a row, as "平均次数" averages them.
  SpectrumSettings settings;
  settings.window = options.window;
  settings.unit = options.unit;
  settings.averages = request.count;
  ChannelSpectrum ch1;
  ChannelSpectrum ch2;
  CaptureCsvInfo info;
  std::time_t taken_last = 0;
  Capture scaled;
  const int code = Acquire(context, request, [&](const Capture& served, std::time_t taken) -> int {
    const Capture& capture = ScaledByProbes(request, served, scaled);
    info = CaptureInfo(request, capture, taken);
    taken_last = taken;
    const double rate = items::SamplesPerSecond(capture.sample_rate_index);
    ch1.Update(capture.ch1.data(), capture.sample_count, rate, settings);
    if (request.write_ch2) ch2.Update(capture.ch2.data(), capture.sample_count, rate, settings);
    // The file of -o holds the last capture.
    const CaptureCsvChannels channels = CaptureChannels(request, capture);
    return WriteFile(context, request.file, CaptureCsvText(info, channels));
  });
  if (code != kExitDone) return code;

  if (context.line.json) {
    JsonObject result;
    result.Str("rate", items::ItemText(items::kRateItems, info.sample_rate_index))
        .Int("samples", info.sample_count)
        .Raw("time", JsonTime(taken_last))
        .Str("window", kSpectrumWindowKeys[static_cast<std::size_t>(options.window)])
        .Int("averaged", ch1.Last().averaged)
        .Num("bin_hz", ch1.Last().bin_hz);
    if (request.file.empty()) {
      result.Null("file");
    } else {
      result.Str("file", request.file);
    }
    result.Raw("ch1", ChannelJson(ch1.Last(), options.unit, ch1_unit));
    result.Raw("ch2", request.write_ch2 ? ChannelJson(ch2.Last(), options.unit, "V")
                                        : std::string("null"));
    context.out << result.Text() << "\n";
    return kExitDone;
  }
  context.out << PeakLine("CH1", ch1.Last(), options.unit, ch1_unit);
  if (request.write_ch2) context.out << PeakLine("CH2", ch2.Last(), options.unit, "V");
  return kExitDone;
}

}  // namespace velmax::cli
