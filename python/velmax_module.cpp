// SPDX-License-Identifier: GPL-3.0-or-later
// The Python module velmax._velmax (re-exported by the package velmax): a face over the
// instrument layer (instrument/instrument_calls.h on an InstrumentLink), the one velmax-cli is
// on, so that every frame is the engine's own. Keyword values go through the layer's readers
// under their option names (CallOptions), so a bad value is refused in the same words before
// anything is sent. One Bind* function per area builds its part of the module. Errors become the
// exceptions of the module, in the window's words; the interpreter lock is released while the
// link waits; captures are copied once into numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/acquisition_items.h"
#include "core/atomic_file.h"
#include "core/bode.h"
#include "core/capture_csv.h"
#include "core/capture_file.h"
#include "core/device_text.h"
#include "core/dotted_quad.h"
#include "core/language.h"
#include "core/measurements.h"
#include "python/binding_common.h"
#include "python/recording_binding.h"
#include "python/stream_binding.h"
#include "core/output_words.h"
#include "core/readout_format.h"
#include "core/register_map.h"
#include "core/scope_tables.h"
#include "instrument/bode_sweep.h"
#include "instrument/call_options.h"
#include "instrument/instrument_calls.h"
#include "instrument/instrument_link.h"
#include "link/device_state.h"
#include "link/udp_client.h"

namespace py = pybind11;

namespace velmax::python {
namespace {

// How the exchange of `what` ended, as an exception unless it was answered. The window's log
// line of a refusal ("执行异常 0x86") is quoted.
void Check(instrument::InstrumentLink& link, const instrument::Outcome& exchange,
           const std::string& what) {
  // Each line overwrites the one before, so logged ends as the last line of the batch, or stays
  // empty when there was none.
  std::string logged;
  for (const std::string& line : link.TakeSystemLines()) logged = line;
  link.TakeLuaLines();
  // A refusal on the way (a read-out block, a retried step) is what ended it, whatever the
  // engine did after it.
  const std::optional<instrument::Outcome> refusal = link.TakeRefusal();
  // A pending refusal replaces the outcome of an exchange that ended without an answer, so the
  // caller gets Refused instead of NoAnswer. An answered exchange stays answered even if a refusal
  // was met on the way.
  const instrument::Outcome outcome =
      exchange.kind == instrument::Outcome::Kind::kNoAnswer && refusal ? *refusal : exchange;
  ThrowUnlessAnswered(outcome, what, logged);
}

// Keyword values as the command line's options, for the shared readers.
class Options {
 public:
  // Returns the object itself so that calls can be chained. Setting an option again replaces its
  // earlier value.
  Options& Set(const std::string& option, const std::string& value) {
    line_.options[option] = value;
    return *this;
  }
  // Numbers become decimal text because the shared readers parse text: -500 is stored as "-500".
  // Range checks are therefore left to the reader.
  Options& Set(const std::string& option, long long value) {
    return Set(option, std::to_string(value));
  }
  const instrument::CallOptions& Line() const { return line_; }

 private:
  instrument::CallOptions line_;
};

// "udp://ADDR[:PORT]" or "serial://PATH".
instrument::LinkTarget TargetOf(const std::string& url, const std::string& broadcast) {
  Options options;
  const std::string udp = "udp://";
  const std::string serial = "serial://";
  if (url.rfind(udp, 0) == 0) {
    options.Set("--udp", url.substr(udp.size()));
  } else if (url.rfind(serial, 0) == 0) {
    options.Set("--serial", url.substr(serial.size()));
  } else {
    throw BadValue("url: '" + url + "' is not udp://ADDR[:PORT] or serial://PATH");
  }
  // Set for both schemes, so a broadcast value is handed to the reader even when the link is
  // serial.
  options.Set("--broadcast", broadcast);
  try {
    return instrument::ReadLinkTarget(options.Line());
  } catch (const instrument::UsageError& error) {
    // BadValue gives a plain C++ struct, not a Python exception. That matters because connect gets
    // here with the interpreter lock released, where touching a Python object would not be
    // allowed.
    throw BadValue(error.what());
  }
}

// Shared by the Device constructor and search, both of which call it with the interpreter lock
// released. A failed opening leaves as a CallError naming the url as the caller wrote it, and
// becomes a Python exception later, in the translator.
std::unique_ptr<instrument::InstrumentLink> OpenLink(const instrument::LinkTarget& target,
                                                     const std::string& url) {
  try {
    return std::make_unique<instrument::InstrumentLink>(target);
  } catch (const instrument::LinkOpenError& error) {
    throw CallError{CallError::Kind::kLinkNotOpened, url + Tr(" 未打开：") + error.what()};
  }
}

// One live reading of the status block.
struct Reading {
  // The name that Status lookup compares against and the key of the readings dict, so it has to
  // differ from row to row.
  std::string key;
  std::string caption;  // "CH1电压"
  float value = 0;
  std::string unit;
  std::string text;  // as the panel shows it: "1.234V"
};

// Strips leading spaces and nothing else: "  1.234V" becomes "1.234V", trailing spaces stay, and a
// text of spaces alone becomes empty.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// What status() returns: the readouts, the D-line state bits, the text velmax-cli prints.
struct Status {
  std::vector<Reading> readings;
  std::vector<bool> x;  // bits of 0x0008, D0 first
  std::vector<bool> y;  // bits of 0x000A
  std::string text;
};

// Turns the raw status block into values that no longer depend on the link, so the result can
// leave the device's lock. The index i ties three things together: the row's names, the float in
// state.Readings and the format FormatReadout applies, so their order must stay the same.
Status StatusOf(const DeviceStatus& state) {
  Status status;
  const std::string colon = "：";
  for (int i = 0; i < kReadoutCount; ++i) {
    const ReadoutRow& row = kReadoutRows[static_cast<std::size_t>(i)];
    const float value = state.Readings[static_cast<std::size_t>(i)];
    std::string caption(row.caption);
    // The panel's captions may end in a full-width colon, which is cut off: "CH1电压：" becomes
    // "CH1电压". The colon takes several bytes in UTF-8, hence the comparison by its size. The size
    // test comes first to keep the subtraction from wrapping on a shorter caption.
    if (caption.size() > colon.size() &&
        caption.compare(caption.size() - colon.size(), colon.size(), colon) == 0) {
      caption.resize(caption.size() - colon.size());
    }
    status.readings.push_back({std::string(row.key), caption, value, std::string(row.unit),
                               Trimmed(FormatReadout(i, value))});
  }
  // Line n is bit n of each word, so a word of 0x0005 gives true for D0 and D2 and false for the
  // others. Word 0 feeds x and word 2 feeds y.
  for (int line = 0; line < reg::kDioLineCount; ++line) {
    status.x.push_back((state.DioWords[0] >> line) & 1);
    status.y.push_back((state.DioWords[2] >> line) & 1);
  }
  status.text = instrument::StatusText(state);
  return status;
}

// One instrument that answered the search.
struct Instrument {
  // search fills this struct by position. The first eight fields are all strings, so changing
  // their order here without changing it there would mix up the values and still compile.
  std::string mac, ip, mask, gateway, hw_version, sw_version, cpu_id, line;
  int port = 0;
};

// A capture: the samples in numpy arrays, filled once, and what it was taken with.
struct CaptureResult {
  // Carries the measuring mode that Ch1Unit needs; CaptureFromCsv therefore rebuilds the relevant
  // parts of it for a capture that came from a file.
  instrument::CaptureRequest request;
  CaptureCsvInfo info;
  py::array_t<double> time_us;
  py::array_t<float> ch1;
  // A general object and not an array_t, so that it can be None. None is how the other code
  // recognizes a capture without CH2.
  py::object ch2 = py::none();

  // Returns null when there is no CH2. The cast makes a second reference to the same float32
  // array, not a copy, so the pointer stays good after the temporary is gone, for as long as ch2
  // holds the array. It changes reference counts and so needs the interpreter lock.
  const float* Ch2() const {
    return ch2.is_none() ? nullptr : ch2.cast<py::array_t<float>>().data();
  }
  // The pointers borrow from this capture's arrays. They must not outlive it, which holds for the
  // CSV calls that use them within one expression.
  CaptureCsvChannels Channels() const {
    CaptureCsvChannels channels;
    channels.ch1 = ch1.data();
    channels.ch2 = Ch2();
    return channels;
  }
};

// An empty optional becomes None, so a script can tell a value that does not exist from a measured
// 0.
py::object Optional(const std::optional<double>& value) {
  return value ? py::cast(*value) : py::none();
}

// Measures once and then reads the result row by row. The row number indexes the keys, the
// captions and the MeasurementRow enum alike, so a row added to one has to be added to the others
// at the same place. Numbers go under the keys of the result itself, formatted texts under the
// captions in "texts".
py::dict MeasurementsOf(const float* samples, std::size_t count, double rate,
                        std::string_view unit) {
  const ChannelMeasurements m = MeasureChannel(samples, count, rate);
  py::dict result;
  py::dict texts;
  for (int row = 0; row < kMeasurementRows; ++row) {
    const auto which = static_cast<MeasurementRow>(row);
    const auto at = static_cast<std::size_t>(row);
    result[py::str(std::string(kMeasurementKeys[at]))] = Optional(MeasurementValue(m, which));
    texts[py::str(std::string(kMeasurementCaptions[at]))] = MeasurementText(m, which, unit);
  }
  result["unit"] = std::string(unit);
  result["texts"] = texts;
  return result;
}

// The window's measurement table of each channel, over the whole capture or between two
// time cursors.
py::dict Measure(const CaptureResult& capture, py::object t1_us, py::object t2_us) {
  // The rate comes from info, which describes what was captured, and not from the request.
  const double rate = items::SamplesPerSecond(capture.info.sample_rate_index);
  SampleWindow window{0, capture.info.sample_count};
  // The tests are for None, not for zero, so a cursor at 0 µs counts as given. One cursor alone is
  // refused, as it marks no span; with neither, the window covers the whole capture.
  if (!t1_us.is_none() || !t2_us.is_none()) {
    if (t1_us.is_none() || t2_us.is_none()) throw BadValue("t1_us, t2_us: give both cursors");
    window = WindowBetweenCursors(t1_us.cast<double>(), t2_us.cast<double>(),
                                  capture.info.sample_count, rate);
  }
  py::dict result;
  // The window is applied by moving the pointer: first 100 and count 50 measure samples 100 to
  // 149. This relies on first + count staying within the sample count, since nothing is checked
  // here.
  result["ch1"] = MeasurementsOf(capture.ch1.data() + window.first, window.count, rate,
                                 instrument::Ch1Unit(capture.request));
  // Without CH2 the key is absent from the result, not None. CH2 is in volts in every mode,
  // whereas CH1's unit depends on the request.
  if (const float* ch2 = capture.Ch2()) {
    result["ch2"] = MeasurementsOf(ch2 + window.first, window.count, rate, "V");
  }
  return result;
}

class Device {
 public:
  // Members are initialized in the order of their declaration, so target_ has to stay declared
  // before link_, which is opened from it. connect runs this constructor without the interpreter
  // lock, so nothing in it may touch Python directly.
  Device(const std::string& url, const std::string& broadcast)
      : url_(url), target_(TargetOf(url, broadcast)), link_(OpenLink(target_, url)) {
    // A wait on the instrument looks for signals a few times a second, so that Ctrl-C ends
    // a long capture at once (a signal handler of Python runs only with its lock held).
    link_->SetInterruption([] {
      // The wait that calls this runs inside Run, where the interpreter lock was released, so it
      // is taken back for the check. A non-zero result means a handler raised and left its
      // exception set in this thread; Run picks that exception up. Python handles signals on the
      // main thread alone, which is why Stream::Next makes a check of its own.
      py::gil_scoped_acquire interpreter;
      return PyErr_CheckSignals() != 0;
    });
  }

  // Runs `call` on the link with the interpreter lock released. Calls from several threads
  // take turns on the device's lock, taken after the interpreter lock was let go. A signal
  // whose handler raised (KeyboardInterrupt) ends the call with that exception.
  template <typename Call>
  auto Run(Call&& call) {
    try {
      // The order of these two locks prevents a deadlock. The thread that owns the mutex may ask
      // for the interpreter lock in its signal check, so a thread waiting for the mutex must not
      // be holding it. On the way out the mutex is released first, then the interpreter lock is
      // taken back.
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(mutex_);
      // Tested under the mutex because another thread may have closed the device while this call
      // waited its turn.
      if (!link_) {
        throw CallError{CallError::Kind::kLinkNotOpened,
                        url_ + Tr(" 未打开：") + Tr("已关闭 (closed)")};
      }
      return call(*link_);
    } catch (const instrument::Interrupted&) {
      throw py::error_already_set();  // the interpreter lock is held again here
    }
  }

  // Takes the locks in the same order as Run and so waits for a running call, or a running stream,
  // to finish before the link goes away. Closing twice is allowed, since resetting an empty
  // pointer does nothing.
  void Close() {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(mutex_);
    link_.reset();
  }
  // Reads link_ under the mutex and therefore waits while another thread's call is using the link.
  // The device's repr asks this too and waits in the same way.
  bool Closed() {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(mutex_);
    return !link_;
  }
  // Needs no lock, as url_ is not changed after construction; the same holds for target_.
  const std::string& Url() const { return url_; }
  const instrument::LinkTarget& Target() const { return target_; }

 private:
  std::string url_;
  instrument::LinkTarget target_;
  // Guards link_ and everything done through it, for the whole length of a call. That keeps the
  // steps of one exchange from mixing with another thread's.
  std::mutex mutex_;
  // Null after Close; Run turns that state into LinkNotOpened.
  std::unique_ptr<instrument::InstrumentLink> link_;
};

// dev.dio: the ten D-lines of one device.
struct DioLines {
  // Shared ownership keeps the device alive for a script that stores dev.dio and drops dev.
  std::shared_ptr<Device> device;
};

// Negative numbers are refused and not counted from the end. The check protects the shifts by the
// line number, and it is done before the link is used, so a bad index sends nothing. Its
// IndexError also ends a for loop over dev.dio.
void CheckLine(int line) {
  if (line < 0 || line >= reg::kDioLineCount) {
    throw py::index_error("line " + std::to_string(line) + " is not 0 to 9");
  }
}

// The shared path of dev.dio[n] = ... and coil(); the setting alone says which of them is meant,
// and its name goes into the message if the write fails.
void WriteLine(Device& device, const instrument::DioSetting& setting) {
  device.Run([&](instrument::InstrumentLink& link) {
    Check(link, instrument::WriteDio(link, setting), "dio " + setting.Name());
    return 0;
  });
}

CaptureResult TakeCapture(Device& device, const std::string& rate, const std::string& depth,
                          const std::vector<int>& channels, const std::string& range1,
                          const std::string& range2, const std::string& trigger_mode,
                          const std::string& trigger_channel, const std::string& trigger_edge,
                          int trigger_level, int trigger_position, const std::string& mode,
                          const std::string& current_range, int timeout_ms,
                          const py::object& probe1, const py::object& probe2) {
  // Builds the text the --channels option takes, "1,2" for (1, 2). Other numbers are passed on as
  // well and judged by the reader.
  std::string channel_text;
  for (int channel : channels) {
    channel_text += (channel_text.empty() ? "" : ",") + std::to_string(channel);
  }
  Options options;
  options.Set("--rate", rate)
      .Set("--depth", depth)
      .Set("--channels", channel_text)
      .Set("--range1", range1)
      .Set("--range2", range2)
      .Set("--trigger-mode", trigger_mode)
      .Set("--trigger-channel", trigger_channel)
      .Set("--trigger-edge", trigger_edge)
      .Set("--trigger-level", trigger_level)
      .Set("--trigger-position", trigger_position)
      .Set("--mode", mode)
      .Set("--current-range", current_range)
      .Set("--timeout", timeout_ms)
      .Set("--probe1", ProbeTextOf(probe1, "probe1"))
      .Set("--probe2", ProbeTextOf(probe2, "probe2"));
  CaptureResult result;
  try {
    // All values are read before the arrays are allocated or the device's lock is taken, so a
    // refusal leaves the instrument untouched.
    result.request = instrument::ReadCaptureOptions(options.Line());
  } catch (const instrument::UsageError& error) {
    throw BadValue(error.what());
  }
  // The arrays are made before the link runs and filled on the device's lock, from the
  // engine's capture, without the interpreter lock.
  const std::uint32_t samples = scope::DepthSamples(result.request.settings.depth_index);
  py::array_t<float> ch1(samples);
  // Has no elements when CH2 was not asked for. The copy, the resize and the final move all test
  // write_ch2, so its pointer is not used in that case.
  py::array_t<float> ch2(result.request.write_ch2 ? samples : 0);
  py::array_t<double> time_us(samples);
  // The raw pointers are taken while the interpreter lock is held, so that the callback can fill
  // the arrays later without it and without any Python call.
  float* ch1_out = ch1.mutable_data();
  float* ch2_out = ch2.mutable_data();
  double* time_out = time_us.mutable_data();
  // Working storage for ScaledByProbes. It lives outside the callback because the reference that
  // call returns may point into it.
  Capture scaled(0);
  const std::uint32_t count = device.Run([&](instrument::InstrumentLink& link) {
    std::uint32_t n = 0;
    const instrument::AcquireResult acquired = instrument::AcquireCaptures(
        link, result.request, [&](const Capture& served, std::int64_t taken) {
          const Capture& ready = instrument::ScaledByProbes(result.request, served, scaled);
          result.info = instrument::CaptureInfo(result.request, ready, taken);
          // Caps the count at the size the arrays were allocated for, so a longer capture cannot
          // write past their end. A shorter one leaves n below samples, which is handled after the
          // call.
          n = std::min(samples, ready.sample_count);
          std::memcpy(ch1_out, ready.ch1.data(), n * sizeof(float));
          if (result.request.write_ch2) std::memcpy(ch2_out, ready.ch2.data(), n * sizeof(float));
          for (std::uint32_t i = 0; i < n; ++i) {
            time_out[i] = SampleTimeUs(i, ready.sample_rate_index);
          }
          // Brings info in line with what was copied; measure, len() and the CSV text all take
          // their length from it and read that many samples from the arrays.
          result.info.sample_count = n;
          return true;
        });
    // Done inside Run because Check reads log lines and refusals from the link, which the next
    // thread's call could otherwise take first.
    Check(link, acquired.outcome, "capture: " + acquired.step);
    return n;
  });
  // If 2000 samples came where 2048 were asked for, the arrays shrink to 2000, so that no unfilled
  // tail reaches the script. This needs the interpreter lock, which is held again once Run has
  // returned.
  if (count != samples) {
    ch1.resize({count});
    time_us.resize({count});
    if (result.request.write_ch2) ch2.resize({count});
  }
  result.ch1 = std::move(ch1);
  result.time_us = std::move(time_us);
  // When CH2 was not asked for, the field keeps its default None and the empty array is dropped.
  if (result.request.write_ch2) result.ch2 = std::move(ch2);
  return result;
}

// A number picks the TVCC item of the same value (3.3 is "3.3", 3 is "3.0"); text is taken
// as it stands.
std::string TvccText(const py::object& volts) {
  // Text goes first and unchanged, so "3.3" skips the search. A number that matches no item, such
  // as 3.31, falls through to its own text and is left for the reader to refuse with the value in
  // the message.
  if (py::isinstance<py::str>(volts)) return volts.cast<std::string>();
  // True is an int to Python and would otherwise be compared as 1; this way it reaches the reader
  // as "True".
  if (!py::isinstance<py::bool_>(volts) &&
      (py::isinstance<py::float_>(volts) || py::isinstance<py::int_>(volts))) {
    const double value = volts.cast<double>();
    for (std::string_view item : kTvccItems) {
      // Compares values, not spellings, so 3 finds "3.0" and 5 finds "5.0". The small tolerance
      // absorbs rounding in a computed number. The string copy is there because strtod needs a
      // terminating zero, which a string_view does not promise.
      if (std::fabs(std::strtod(std::string(item).c_str(), nullptr) - value) < 1e-9) {
        return std::string(item);
      }
    }
  }
  return py::str(volts).cast<std::string>();
}

// Reads a value with one of the command line's readers; its refusal becomes BadValue.
template <typename Read>
auto Value(Read&& read) {
  // Catches UsageError and lets other exceptions through. Returning what read returns lets one
  // template serve the generator, DC, TVCC, Lua and Bode readers despite their different types.
  try {
    return read();
  } catch (const instrument::UsageError& error) {
    throw BadValue(error.what());
  }
}

// A capture file read back (velmax.load, and pickling): what its comment lines say as the
// request it was taken with, and its columns as the arrays.
CaptureResult CaptureFromCsv(const std::string& text, const std::string& name) {
  CaptureFile file;
  // A non-empty text is the reason for failure. The name is put in front when there is one;
  // unpickling passes none, so its message has no prefix.
  if (const std::string failed = ReadCaptureFile(text, file); !failed.empty()) {
    throw BadValue((name.empty() ? std::string() : name + ": ") + failed);
  }
  CaptureResult result;
  result.info = file.info;
  // The fields filled here are what the file can tell: rate, ranges, mode, current range and
  // whether CH2 is present. The trigger and the other settings keep their defaults, so this
  // request does not show how the capture was triggered.
  scope::AcquisitionSettings& s = result.request.settings;
  s.rate_index = file.info.sample_rate_index;
  s.ch1_range = file.info.ch1_range_index;
  s.ch2_range = file.info.ch2_range_index;
  s.measuring_mode = file.info.measuring_mode;
  result.request.current_range = file.info.current_range_index;
  result.request.write_ch2 = file.has_ch2;
  const std::uint32_t n = file.info.sample_count;
  py::array_t<double> time_us(n);
  py::array_t<float> ch1(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    time_us.mutable_data()[i] = SampleTimeUs(i, file.info.sample_rate_index);
    // A file without a CH1 column gives zeros, so that ch1 has the same length as time_us and
    // pointer reads over sample_count stay within it.
    ch1.mutable_data()[i] = file.has_ch1 ? file.ch1[i] : 0.0f;
  }
  result.time_us = std::move(time_us);
  result.ch1 = std::move(ch1);
  // Without a CH2 column the field stays None, the same as for a live capture that did not ask for
  // it.
  if (file.has_ch2) {
    py::array_t<float> ch2(n);
    std::memcpy(ch2.mutable_data(), file.ch2.data(), n * sizeof(float));
    result.ch2 = std::move(ch2);
  }
  return result;
}

using DeviceClass = py::class_<Device, std::shared_ptr<Device>>;

// velmax.Error and one kind for each way a call fails, raised from CallError.
void BindErrors(py::module_& m) {
  // The type needs its name with the module in front to report where it belongs. The call returns
  // a new reference, which reinterpret_steal takes over; setting the attribute adds the module's
  // own. bases may be one class or a tuple of them.
  const auto new_exception = [&](const char* name, const char* doc, py::handle bases) {
    auto type = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
        (std::string(kModuleName) + "." + name).c_str(), doc, bases.ptr(), nullptr));
    if (!type) throw py::error_already_set();
    m.attr(name) = type;
    return type;
  };
  // Created before the others because each of them takes it as a base, which lets a script catch
  // every kind with velmax.Error.
  const py::object error = new_exception(
      "Error", "A call to the instrument failed; the message says why.", PyExc_RuntimeError);
  // With two bases, both `except velmax.Error` and `except TimeoutError` catch it. LinkNotOpened
  // and BadValue follow the same pattern with their built-in counterparts.
  new_exception("NoAnswer",
                "The instrument did not answer in time (设备无应答). Also a TimeoutError.",
                py::make_tuple(error, py::handle(PyExc_TimeoutError)));
  new_exception("Refused",
                "The instrument refused the request with an exception reply (设备拒绝); "
                "`code` holds the exception code.",
                error);
  new_exception("LinkNotOpened",
                "The link could not be opened (未打开), or was closed; the message gives the "
                "reason. Also a ConnectionError.",
                py::make_tuple(error, py::handle(PyExc_ConnectionError)));
  new_exception("BadValue",
                "A value that the instrument cannot take; the message names it. Nothing was "
                "sent.",
                py::make_tuple(error, py::handle(PyExc_ValueError)));
  // pybind11 runs this with the interpreter lock held, after a bound function has thrown. Catching
  // CallError alone is deliberate: any other exception passes out of the lambda and is offered to
  // the next translator.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const CallError& failed) {
      // The class is looked up by name at the time of the raise, so the lambda captures nothing.
      // ExceptionName must therefore give exactly the names registered above.
      const py::object type = py::module_::import(kModuleName).attr(ExceptionName(failed.kind));
      const py::object instance = type(failed.message);
      // Set on the instance, and for Refused alone; the other kinds have no `code` attribute.
      if (failed.kind == CallError::Kind::kRefused) instance.attr("code") = failed.code;
      PyErr_SetObject(type.ptr(), instance.ptr());
    }
  });
}

// The items and ports a script names.
void BindConstants(py::module_& m) {
  // The string items are copied into vectors and become Python lists, separate from the tables the
  // readers use; changing a list in a script does not change what is accepted.
  const auto texts = [](const auto& table) {
    return std::vector<std::string>(table.begin(), table.end());
  };
  m.attr("DEFAULT_PORT") = reg::kDefaultUdpPort;
  m.attr("PRINT_PORT") = reg::kPrintPort;
  m.attr("RATES") = texts(items::kRateItems);
  m.attr("DEPTHS") = texts(items::kDepthItems);
  m.attr("RANGES") = texts(items::kRangeItems);
  m.attr("TVCC_ITEMS") = texts(kTvccItems);
}

// Device: the open link, closed by `with` or by garbage collection; velmax.connect() opens it.
DeviceClass BindDevice(py::module_& m) {
  // The holder is a shared_ptr because DioLines and a stream's runner keep the device as well;
  // with the default unique_ptr they could not share it.
  DeviceClass device(
      m, "Device",
      "An open link to one instrument, made by velmax.connect(). A `with` block closes it, and "
      "so does garbage collection. Calls from several threads take turns.");
  device.def_property_readonly("url", &Device::Url, "The link this device was opened with.")
      .def_property_readonly("closed", &Device::Closed, "Whether the link is closed.")
      .def("close", &Device::Close, "Closes the link; later calls raise LinkNotOpened.")
      .def("__enter__", [](std::shared_ptr<Device> self) { return self; })
      .def("__exit__",
           [](Device& self, const py::object&, const py::object&, const py::object&) {
             // Returning false lets an exception from the `with` block go on to the caller after
             // the link was closed.
             self.Close();
             return false;
           })
      .def("__repr__", [](Device& self) {
        return "Device(" + self.Url() + (self.Closed() ? ", closed)" : ")");
      });

  m.def(
      "connect",
      [](const std::string& url, const std::string& broadcast) {
        // Opening may take time, so other Python threads run meanwhile. The lock is back before
        // the result is turned into a Python object, as that happens after the lambda has
        // returned.
        py::gil_scoped_release release;
        return std::make_shared<Device>(url, broadcast);
      },
      py::arg("url"), py::arg("broadcast") = "255.255.255.255",
      ""
      "Opens the link to an instrument: \"udp://ADDR[:PORT]\" (port 30010 unless given) or\n"
      "\"serial://PATH\" (the USB serial port at 2,000,000 bit/s). Use it in a `with` block.\n"
      "Raises LinkNotOpened with the reason, BadValue for a URL it cannot read.");
  return device;
}

// Capture and Device.capture.
void BindCapture(py::module_& m, DeviceClass& device) {
  py::class_<CaptureResult>(m, "Capture",
                            "One capture: numpy arrays of the samples and what it was taken with.")
      .def_readonly("time_us", &CaptureResult::time_us,
                    "Microseconds from the first sample, numpy float64.")
      .def_readonly("ch1", &CaptureResult::ch1,
                    "CH1's samples, numpy float32, in volts (mA in the high-side current mode).")
      .def_readonly("ch2", &CaptureResult::ch2,
                    "CH2's samples in volts, numpy float32; None when CH2 was not asked for.")
      .def_property_readonly(
          "rate_hz",
          [](const CaptureResult& c) { return items::SamplesPerSecond(c.info.sample_rate_index); },
          "Samples per second.")
      .def_property_readonly(
          "rate",
          [](const CaptureResult& c) {
            return std::string(items::ItemText(items::kRateItems, c.info.sample_rate_index));
          },
          "The rate item, \"1M\".")
      .def_property_readonly(
          "sample_count", [](const CaptureResult& c) { return c.info.sample_count; },
          "Samples per channel.")
      .def_property_readonly(
          "ranges",
          [](const CaptureResult& c) {
            return py::make_tuple(
                std::string(items::ItemText(items::kRangeItems, c.info.ch1_range_index)),
                std::string(items::ItemText(items::kRangeItems, c.info.ch2_range_index)));
          },
          "The range items of CH1 and CH2, (\"±13.8V\", \"±13.8V\").")
      .def_property_readonly(
          "mode",
          [](const CaptureResult& c) {
            return std::string(items::ItemText(items::kModeItems, c.info.measuring_mode));
          },
          "The measuring mode item, \"示波器\".")
      .def_property_readonly(
          "ch1_unit",
          [](const CaptureResult& c) { return std::string(instrument::Ch1Unit(c.request)); },
          "\"V\", or \"mA\" in the high-side current mode.")
      .def_property_readonly(
          "probes",
          [](const CaptureResult& c) { return py::make_tuple(c.info.ch1_probe, c.info.ch2_probe); },
          "The factors CH1's and CH2's samples were multiplied by, (10.0, 1.0).")
      .def_property_readonly(
          "local_time", [](const CaptureResult& c) { return c.info.local_time; },
          "When the capture was read, \"YYYY-MM-DD hh:mm:ss\" in local time.")
      .def("measure", &Measure, py::arg("t1_us") = py::none(), py::arg("t2_us") = py::none(),
           ""
           "The window's automatic measurements of each channel: {'ch1': {...}, 'ch2': {...}}\n"
           "with max, min, vpp, mean, rms, frequency_hz, period_us and duty_percent (None\n"
           "where a value does not exist: a flat trace has no frequency), 'unit', and\n"
           "'texts': each row as the window's table shows it. With both time cursors given,\n"
           "only the samples between them are measured.")
      .def(
          "csv", [](const CaptureResult& c) { return CaptureCsvText(c.info, c.Channels()); },
          "The capture file as \"导出数据\" and velmax-cli write it.")
      .def(
          "save",
          [](const CaptureResult& c, const std::string& path) {
            // An empty text means success. The CSV text is built with the interpreter lock held,
            // because Channels reads the Python-owned arrays.
            const std::string failed =
                WriteFileAtomically(path, CaptureCsvText(c.info, c.Channels()));
            if (!failed.empty()) {
              // The OSError is set by hand and then thrown as error_already_set, since it is not
              // one of the CallError kinds. It carries the message, not an errno.
              PyErr_SetString(PyExc_OSError, (path + ": " + failed).c_str());
              throw py::error_already_set();
            }
          },
          py::arg("path"),
          "Writes the capture file to `path` (beside it first, then renamed "
          "over it); OSError when it cannot be written.")
      .def("__len__", [](const CaptureResult& c) { return c.info.sample_count; })
      // Pickled as its capture file, which holds every sample as it was read.
      .def(py::pickle([](const CaptureResult& c) { return CaptureCsvText(c.info, c.Channels()); },
                      [](const std::string& text) { return CaptureFromCsv(text, ""); }))
      .def("__repr__", [](const CaptureResult& c) {
        return "Capture(" + std::to_string(c.info.sample_count) + " samples at " +
               std::string(items::ItemText(items::kRateItems, c.info.sample_rate_index)) + ", " +
               c.info.local_time + ")";
      });

  // The names and defaults are matched to TakeCapture's parameters by position, so they must stay
  // in its order. The defaults go through the same reader as given values, and Device.stream
  // repeats them for the options both share.
  device.def(
      "capture", &TakeCapture, py::arg("rate") = "1M", py::arg("depth") = "1K",
      py::arg("channels") = std::vector<int>{1, 2}, py::arg("range1") = "±13.8V",
      py::arg("range2") = "±13.8V", py::arg("trigger_mode") = "自动触发",
      py::arg("trigger_channel") = "CH1", py::arg("trigger_edge") = "下降沿",
      py::arg("trigger_level") = scope::kTriggerLevelStart,
      py::arg("trigger_position") = scope::kTriggerPositionStart, py::arg("mode") = "示波器",
      py::arg("current_range") = "120mA", py::arg("timeout_ms") = 10000, py::arg("probe1") = 1,
      py::arg("probe2") = 1,
      "Starts acquisition as \"启动采集\" does, reads one capture as \"自动刷新波形\" does,\n"
      "then stops as \"停止采集\". The values are the window's items and the defaults its\n"
      "start values: rate 100 ... 1M 2M 5M 10M 20M; depth 1K 2K 4K 8K 16K; a range\n"
      "±13.8V ... ±100mV (the ± may be left out); trigger_mode also auto|normal|single,\n"
      "trigger_edge also falling|rising; mode 示波器 高侧电流 低速多通道; current_range\n"
      "120mA or 1.2A. CH1 is always on: channels (1,) or (1, 2). probe1, probe2: the probes'\n"
      "factors (1, 10, 100, 2.5 or \"x10\", as velmax-cli's --probe1, --probe2): the samples,\n"
      "measurements and the capture file are at the probe's tip (not CH1's current in the\n"
      "high-side current mode); nothing sent changes.\n\n"
      "Raises BadValue (nothing sent), NoAnswer, Refused or LinkNotOpened.");
}

// Reading, Status and Device.status.
void BindStatus(py::module_& m, DeviceClass& device) {
  py::class_<Reading>(m, "Reading", "One live reading of \"实时测量\": value, unit and text.")
      .def_readonly("key", &Reading::key, "The name of the reading (\"tvcc_voltage\").")
      .def_readonly("caption", &Reading::caption, "The panel's caption (\"TVCC电压\").")
      .def_readonly("value", &Reading::value, "The value in `unit`.")
      .def_readonly("unit", &Reading::unit, "The unit: V, mA, KΩ or ℃.")
      .def_readonly("text", &Reading::text, "The value as the panel shows it (\"3.300V\").")
      .def("__repr__", [](const Reading& r) { return "Reading(" + r.key + "=" + r.text + ")"; });

  py::class_<Status>(m, "Status",
                     "The status block read once: the eight readouts with their units and the "
                     "state bits of the lines D0 to D9. str() gives the text of velmax-cli "
                     "status.")
      .def_property_readonly(
          "readings",
          [](const Status& s) {
            // A Python dict keeps the order of insertion, so iterating it gives the order of
            // kReadoutRows. It is rebuilt on each access with copies of the readings, so changing
            // it leaves the Status as it was.
            py::dict readings;
            for (const Reading& r : s.readings) readings[py::str(r.key)] = r;
            return readings;
          },
          "The readings by name, in the panel's order: ch1_voltage, ch2_voltage, load_voltage, "
          "load_current, tvcc_voltage, tvcc_current, ntc_resistance, ntc_temperature.")
      .def_readonly("x", &Status::x, "The bits of status word 0x0008 (X), D0 first.")
      .def_readonly("y", &Status::y, "The bits of status word 0x000A (Y), D0 first.")
      .def(
          "__getitem__",
          [](const Status& s, const std::string& key) {
            // A linear search is enough for these few rows. An unknown name raises KeyError, as a
            // dict would.
            for (const Reading& r : s.readings) {
              if (r.key == key) return r;
            }
            throw py::key_error(key);
          },
          py::arg("key"), "status['tvcc_voltage']: one reading by name.")
      .def("__str__", [](const Status& s) { return s.text; })
      .def("__repr__", [](const Status& s) { return s.text; });

  device.def(
      "status",
      [](Device& self) {
        return self.Run([](instrument::InstrumentLink& link) {
          // Check throws before State is read, so a failed read cannot return the values of an
          // earlier one. The copy into a Status happens under the device's lock, before another
          // thread's call can change the state.
          Check(link, instrument::ReadStatus(link), "status");
          return StatusOf(link.State());
        });
      },
      "Reads the status block once: the readouts of \"实时测量\" with "
      "their units and the state bits of D0 to D9.");
}

// DioLines and Device.dio.
void BindDio(py::module_& m, DeviceClass& device) {
  py::class_<DioLines>(m, "DioLines",
                       "dev.dio: the lines D0 to D9. dev.dio[n] reads the status block and gives "
                       "line n's X bit; dev.dio[n] = True writes its setting (register 0x0140 + "
                       "n) as the tick box CheckBoxDn does.")
      .def("__len__", [](const DioLines&) { return reg::kDioLineCount; })
      .def(
          "__getitem__",
          [](const DioLines& lines, int n) {
            CheckLine(n);
            return lines.device->Run([&](instrument::InstrumentLink& link) {
              Check(link, instrument::ReadStatus(link), "dio D" + std::to_string(n));
              return ((link.State().DioWords[0] >> n) & 1) != 0;
            });
          },
          py::arg("line"))
      .def(
          "__setitem__",
          [](const DioLines& lines, int n, bool on) {
            CheckLine(n);
            // The first field is what separates the two writes: false addresses the line's
            // setting, true in coil() its coil. The bool becomes the number 1 or 0.
            WriteLine(*lines.device, instrument::DioSetting{false, n, on ? 1 : 0});
          },
          py::arg("line"), py::arg("on"))
      .def(
          "coil",
          [](const DioLines& lines, int n, bool on) {
            CheckLine(n);
            WriteLine(*lines.device, instrument::DioSetting{true, n, on ? 1 : 0});
          },
          py::arg("line"), py::arg("on"), "Switches coil Yn as the button SpeedButtonYn does.");

  // Each access makes a new small object that shares the device; nothing is sent until a line is
  // read or written.
  device.def_property_readonly(
      "dio", [](std::shared_ptr<Device> self) { return DioLines{std::move(self)}; },
      "The lines D0 to D9: dev.dio[3] = True, dev.dio[3], dev.dio.coil(0, True).");
}

// The DAC output (the generator, DC voltage and current) and TVCC.
void BindOutputs(DeviceClass& device) {
  device
      .def(
          "generator",
          [](Device& self, const py::object& wave, long long vpp_mv, long long offset_mv,
             long long freq_hz, long long duty) {
            Options options;
            // TextOf lets the wave be a name or an index, so 2 and "2" reach the reader alike.
            options.Set("--type", TextOf(wave, "wave"))
                .Set("--vpp", vpp_mv)
                .Set("--offset", offset_mv)
                .Set("--freq", freq_hz)
                .Set("--duty", duty);
            // Read outside Run, so a bad value is refused without waiting for the device's lock.
            // The flag true asks for a block that starts the output; stop_generator passes false.
            const GeneratorBlock block =
                Value([&] { return instrument::ReadGenerator(options.Line(), true); });
            self.Run([&](instrument::InstrumentLink& link) {
              Check(link, instrument::SendGenerator(link, block),
                    std::string("generator: ") + Tr("开始输出"));
              return 0;
            });
          },
          py::arg("wave") = "sine", py::arg("vpp_mv") = 10000, py::arg("offset_mv") = 0,
          py::arg("freq_hz") = 1000, py::arg("duty") = 50,
          ""
          "Plays a waveform on the DAC output as \"开始输出\" does. wave: none, sine, square,\n"
          "triangle, an item (\"2-方波\") or its index 0-3; vpp_mv 0 to 20000, offset_mv\n"
          "-10000 to 10000, freq_hz 0 to 100000, duty 0 to 100 (%). The defaults are the\n"
          "boxes' start values. Raises BadValue before anything is sent when a value does\n"
          "not fit.")
      .def(
          "stop_generator",
          [](Device& self) {
            // No values are needed to stop, so the options are empty. The block is sent by the
            // same SendGenerator as a start, and what differs is its content.
            const GeneratorBlock block =
                instrument::ReadGenerator(instrument::CallOptions{}, false);
            self.Run([&](instrument::InstrumentLink& link) {
              Check(link, instrument::SendGenerator(link, block),
                    std::string("generator: ") + Tr("停止输出"));
              return 0;
            });
          },
          "Stops the waveform as \"停止输出\" does.")
      .def(
          "dc_voltage_mv",
          [](Device& self, long long mv) {
            // The flag chooses voltage for the conversion here and for WriteDc below; the two must
            // agree, or a word converted as one quantity would be written as the other.
            // dc_current_ua passes false in both places.
            const std::uint16_t word =
                Value([&] { return instrument::DcWordOf(true, std::to_string(mv)); });
            self.Run([&](instrument::InstrumentLink& link) {
              Check(link, instrument::WriteDc(link, true, word), "dc_voltage_mv");
              return 0;
            });
          },
          py::arg("mv"),
          "Holds the DAC output at a DC voltage in mV (-32768 to 32767), as "
          "\"直流电压（mV）\" does.")
      .def(
          "dc_current_ua",
          [](Device& self, long long ua) {
            const std::uint16_t word =
                Value([&] { return instrument::DcWordOf(false, std::to_string(ua)); });
            self.Run([&](instrument::InstrumentLink& link) {
              Check(link, instrument::WriteDc(link, false, word), "dc_current_ua");
              return 0;
            });
          },
          py::arg("ua"),
          "Drives a DC current in uA (0 to 65535), as \"直流电流（uA）\" "
          "does.")
      .def(
          "tvcc",
          [](Device& self, const py::object& volts) {
            // Two steps: TvccText turns 3.3 or 3 into the item's text, then TvccWordOf turns that
            // text into the word to send. An unknown value is refused in the second step, before
            // the link is used.
            const std::string text = TvccText(volts);
            const std::uint16_t mv = Value([&] { return instrument::TvccWordOf(text); });
            self.Run([&](instrument::InstrumentLink& link) {
              Check(link, instrument::WriteTvcc(link, mv), "tvcc");
              return 0;
            });
          },
          py::arg("volts"),
          "Sets the target supply TVCC to one of the window's items: 0, 1.2, "
          "1.5, 1.8, 2.5, 2.8, 3.0, 3.3, 3.6, 3.9, 4.2, 4.5, 4.8, 5.0 (a number or its text).");
}

// Device.lua: Lua text run on the instrument, with what it prints.
void BindLua(DeviceClass& device) {
  device.def(
      "lua",
      [](Device& self, const std::string& text, int print_port, int quiet_ms) {
        // The port is narrowed to 16 bits further down, where 65536 would become 0, so the range
        // has to be checked on the int first.
        if (print_port < 1 || print_port > 65535) {
          throw BadValue("print_port: " + std::to_string(print_port) + " is outside 1 to 65535");
        }
        if (quiet_ms < 1) throw BadValue("quiet_ms: " + std::to_string(quiet_ms) + " is below 1");
        // Over the network the instrument prints from its own address; only that counts.
        std::optional<std::uint32_t> sender;
        std::uint32_t address = 0;
        // Set when the link is a network one and its address parses as IPv4. Over serial there is
        // no sender address to compare with, so the optional stays empty.
        if (!self.Target().serial && UdpClient::ParseIPv4(self.Target().address, &address)) {
          sender = address;
        }
        return self.Run([&](instrument::InstrumentLink& link) {
          std::string printed;
          // Unlike the other calls, the reader's refusal can come from inside the run here, so
          // Value stands within the lock. The pieces are collected in a C++ string, which needs no
          // interpreter lock.
          const instrument::LuaRunResult run = Value([&] {
            return instrument::RunLuaText(link, text, static_cast<std::uint16_t>(print_port),
                                          quiet_ms, sender,
                                          [&](const std::string& piece) { printed += piece; });
          });
          // Tested before the outcome, because a port that did not open on this computer is a
          // local failure and should not be reported as the instrument's silence. The message
          // names the UDP port, not the device's url.
          if (!run.port_error.empty()) {
            throw CallError{
                CallError::Kind::kLinkNotOpened,
                "lua: UDP " + std::to_string(print_port) + Tr(" 未打开：") + run.port_error};
          }
          Check(link, run.outcome, "lua");
          // Returned after Check passed; when the run fails, what was printed until then is
          // dropped with the exception.
          return printed;
        });
      },
      py::arg("text"), py::arg("print_port") = static_cast<int>(reg::kPrintPort),
      py::arg("quiet_ms") = 1000,
      ""
      "Runs Lua text on the instrument as \"执行\" does and returns what it prints to the\n"
      "print port (UDP print_port of this computer) until it has been quiet for quiet_ms.\n"
      "A port below 1024 needs the privilege to bind it.");
}

// Instrument and velmax.search.
void BindSearch(py::module_& m) {
  py::class_<Instrument>(m, "Instrument", "An instrument that answered the network search.")
      .def_readonly("mac", &Instrument::mac, "MAC address, \"02-4E-56-00-00-01\".")
      .def_readonly("ip", &Instrument::ip, "IPv4 address.")
      .def_readonly("mask", &Instrument::mask, "Network mask.")
      .def_readonly("gateway", &Instrument::gateway, "Gateway.")
      .def_readonly("port", &Instrument::port, "The instrument's UDP port.")
      .def_readonly("hw_version", &Instrument::hw_version, "Hardware version, \"%04X\".")
      .def_readonly("sw_version", &Instrument::sw_version, "Software version, \"%04X\".")
      .def_readonly("cpu_id", &Instrument::cpu_id, "The CPU ID as the window shows it.")
      .def_readonly("line", &Instrument::line, "The line the window lists it with.")
      .def("__repr__", [](const Instrument& i) { return "Instrument(" + i.line + ")"; });

  m.def(
      "search",
      [](const std::string& broadcast, int port) {
        if (port < 1 || port > 65535) {
          throw BadValue("port: " + std::to_string(port) + " is outside 1 to 65535");
        }
        // Said with the argument's own name: the address is checked again as part of a URL.
        if (DottedQuad quad; !ParseDottedQuad(broadcast, &quad)) {
          throw BadValue("broadcast: '" + broadcast + "' is not a valid IPv4 address");
        }
        // The search has no device yet, so the broadcast address itself serves as the link's
        // target, in the url form TargetOf reads.
        const std::string url = "udp://" + broadcast + ":" + std::to_string(port);
        const instrument::LinkTarget target = TargetOf(url, broadcast);
        std::vector<instrument::FoundInstrument> found;
        {
          // The link is declared after this object and so is destroyed before the interpreter lock
          // is taken back. It exists for this one search and is closed when the block ends; found
          // is declared outside to survive it.
          py::gil_scoped_release release;
          const std::unique_ptr<instrument::InstrumentLink> link = OpenLink(target, url);
          found = instrument::SearchInstruments(*link);
        }
        std::vector<Instrument> instruments;
        for (const instrument::FoundInstrument& one : found) {
          const DeviceRecord& r = one.record;
          // Filled by position, in the field order of Instrument. The record's raw numbers become
          // the texts the window shows, while the port stays a number.
          instruments.push_back({MacText(r.Mac), AddressText(r.LocalIP), AddressText(r.NetMask),
                                 AddressText(r.GateWay), VersionText(r.HardVer),
                                 VersionText(r.SoftVer), CpuIdText(r.CpuID), one.line,
                                 r.LocalPort});
        }
        return instruments;
      },
      py::arg("broadcast") = "255.255.255.255", py::arg("port") = reg::kDefaultUdpPort,
      ""
      "Broadcasts the identity request as \"搜索设备\" does and returns every instrument that\n"
      "answered (an empty list when none did).");
}

// Device.bode: the network analyzer's sweep as velmax-cli bode runs it, its points as numpy
// arrays (NaN where a level fell under the noise floor).
void BindBode(DeviceClass& device) {
  device.def(
      "bode",
      [](Device& self, const py::object& start, const py::object& stop, long long points,
         const std::string& spacing, long long vpp_mv, long long offset_mv, long long settle_ms,
         long long reference, const std::string& file, long long timeout_ms) {
        Options options;
        options.Set("--start", TextOf(start, "start"))
            .Set("--stop", TextOf(stop, "stop"))
            .Set("--points", points)
            .Set("--vpp", vpp_mv)
            .Set("--offset", offset_mv)
            .Set("--settle", settle_ms)
            .Set("--reference", reference)
            .Set("--timeout", timeout_ms);
        // Left out when empty, so that the reader sees no -o option at all instead of one without
        // a value.
        if (!file.empty()) options.Set("-o", file);
        // The spacing becomes a flag by putting "--" in front, so it is checked here first;
        // otherwise any text would turn into some other flag of the command line.
        if (spacing != "log" && spacing != "linear") {
          throw BadValue("spacing: '" + spacing + "' is not log or linear");
        }
        // Line() gives a const reference, so the flag is added to a copy.
        instrument::CallOptions line = options.Line();
        line.flags.insert("--" + spacing);
        const instrument::BodeRequest request =
            Value([&] { return instrument::ReadBodeOptions(line); });
        const instrument::BodeSweepResult sweep = self.Run([&](instrument::InstrumentLink& link) {
          instrument::BodeSweepResult result = instrument::RunBodeSweep(link, request, {});
          std::string what = result.step;
          // The frequency is named when one is recorded, so a failure reads like "bode: step 1000
          // Hz"; 0 means that no frequency was involved.
          if (result.failed_hz) what += " " + std::to_string(result.failed_hz) + " Hz";
          Check(link, result.outcome, "bode: " + what);
          return result;
        });
        // Written after the sweep was checked, so a failed sweep leaves no file, and after Run
        // returned, so the disk does not hold up other calls on the device.
        if (!request.file.empty()) {
          const std::string failed = WriteFileAtomically(request.file, bode::CsvText(sweep.points));
          if (!failed.empty()) throw BadValue("file: '" + request.file + "': " + failed);
        }
        const std::size_t n = sweep.points.size();
        py::array_t<double> frequency(n), gain(n), phase(n), reference_v(n), response_v(n);
        const double nan = std::nan("");
        for (std::size_t k = 0; k < n; ++k) {
          const bode::Point& p = sweep.points[k];
          frequency.mutable_at(k) = p.frequency_hz;
          // A point without a value becomes NaN, which keeps the arrays the same length: index k
          // means the same frequency in each of them. The frequency itself is present for every
          // point.
          gain.mutable_at(k) = p.gain_db.value_or(nan);
          phase.mutable_at(k) = p.phase_deg.value_or(nan);
          reference_v.mutable_at(k) = p.reference_volts.value_or(nan);
          response_v.mutable_at(k) = p.response_volts.value_or(nan);
        }
        py::dict result;
        result["frequency_hz"] = frequency;
        result["gain_db"] = gain;
        result["phase_deg"] = phase;
        result["reference_v"] = reference_v;
        result["response_v"] = response_v;
        // The key is set in either case, to a dict or to None, so a script can test
        // result["corner"] without checking that it exists.
        const std::optional<bode::Corner> corner = bode::FindCorner(sweep.points);
        if (corner) {
          py::dict c;
          c["frequency_hz"] = corner->frequency_hz;
          c["gain_db"] = corner->gain_db;
          c["phase_deg"] = corner->phase_deg;
          result["corner"] = c;
        } else {
          result["corner"] = py::none();
        }
        return result;
      },
      py::arg("start") = 100, py::arg("stop") = 100000, py::arg("points") = 50,
      py::arg("spacing") = "log", py::arg("vpp_mv") = 2000, py::arg("offset_mv") = 0,
      py::arg("settle_ms") = 20, py::arg("reference") = 1, py::arg("file") = "",
      py::arg("timeout_ms") = 10000,
      ""
      "Sweeps the generator's sine from start to stop (whole hertz, 1 to 100000, or text such\n"
      "as \"100k\") over `points` frequencies (2-1000, log or linear spacing) and measures the\n"
      "gain and phase of the response channel over the reference (1: CH1, the default; the\n"
      "response is the other). Returns a dict of numpy arrays frequency_hz, gain_db,\n"
      "phase_deg, reference_v, response_v (NaN under the noise floor) and the -3 dB corner\n"
      "(a dict, or None). file: the points as CSV. The generator is stopped at the end.\n\n"
      "Raises BadValue (nothing sent), NoAnswer, Refused or LinkNotOpened.");
}

}  // namespace
}  // namespace velmax::python

// Runs at import. The classes are registered in dependency order: Device first, since the later
// Bind functions add methods to it, and each class before another one that derives from it.
PYBIND11_MODULE(_velmax, m) {
  using namespace velmax::python;
  m.doc() =
      "The Norvane instrument from Python, on the engine of the Velmax window and velmax-cli.\n\n"
      "    with velmax.connect(\"udp://127.0.0.1:30010\") as dev:\n"
      "        cap = dev.capture(rate=\"1M\", depth=\"16K\")\n";
  m.attr("__version__") = VELMAX_VERSION;
  // Messages in English when LANGUAGE names it first, as for the command line; set_language
  // and connect(lang=...) choose later.
  if (const char* list = std::getenv("LANGUAGE")) {
    // A list that names no known language gives an empty optional, and the default language stays.
    if (const auto language = velmax::LanguageFromList(list)) velmax::SetLanguage(*language);
  }
  m.def(
      "set_language",
      [](const std::string& key) {
        const std::optional<velmax::Language> language = velmax::ParseLanguage(key);
        // An unknown key leaves the current language as it was. The setting is shared by the whole
        // process, so devices already open change their messages too.
        if (!language) throw BadValue("language: '" + key + "' is not en or zh");
        velmax::SetLanguage(*language);
      },
      py::arg("lang"),
      "The language of the messages of every device: \"en\" or \"zh\" (Chinese, the default\n"
      "unless LANGUAGE names English first).");
  m.def("_capture_from_csv", &CaptureFromCsv, py::arg("text"), py::arg("name") = "",
        "The Capture of a capture file's text; BadValue naming the line when it is none.");
  BindErrors(m);
  BindConstants(m);
  // The class object is passed on to the Bind functions below, each of which adds its own methods
  // to the same Python type.
  DeviceClass device = BindDevice(m);
  BindCapture(m, device);
  BindStatus(m, device);
  BindDio(m, device);
  BindOutputs(device);
  BindLua(device);
  BindBode(device);
  BindSearch(m);
  BindRecording(m);
  // Has to come after BindCapture: StreamCapture is declared with Capture as its base, and
  // pybind11 refuses a base that is not registered yet, which would fail the import.
  BindStream<CaptureResult>(m, device);
}
