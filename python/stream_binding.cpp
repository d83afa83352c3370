// SPDX-License-Identifier: GPL-3.0-or-later
#include "python/stream_binding.h"

#include <pybind11/stl.h>

#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/scope_tables.h"
#include "instrument/call_options.h"
#include "python/binding_common.h"

namespace py = pybind11;

namespace velmax::python {
namespace {

// Runs an acquisition on its own thread and hands the captures to a Python iterator. The stream
// function checks the keywords, turns them into a CaptureRequest and builds a Stream, whose thread
// enters the device through the runner and runs the CaptureStream. Next takes from the queue on
// the caller's thread, converts each capture with make_ and, at the end, joins the thread and
// raises what failed. Close and the destructor stop the acquisition first and join after. The
// interpreter lock is let go around these waits, since the producer needs it to start and to
// finish.
constexpr std::size_t kMostQueued = 1024;

// The capture options under their keywords, read as dev.capture reads them.
struct StreamOptions {
  // The stream function fills this struct by position, so the field order has to follow its
  // initializer list. Two neighbouring strings swapped here would exchange their values without a
  // compile error.
  std::string rate, depth;
  std::vector<int> channels;
  std::string range1, range2, trigger_mode, trigger_channel, trigger_edge;
  int trigger_level = 0, trigger_position = 0;
  std::string mode, current_range;
  int timeout_ms = 0;
  std::string probe1, probe2;
};

// Numbers are turned back into text so that everything passes through ReadCaptureOptions, the
// reader TakeCapture uses too. Its refusal leaves as BadValue before a thread exists or the link
// is used.
instrument::CaptureRequest RequestOf(const StreamOptions& o) {
  std::string channel_text;
  for (int channel : o.channels) {
    // The comma goes before every number but the first: {1, 2} gives "1,2" and {1} gives "1". An
    // empty list gives the empty text, which the reader judges.
    channel_text += (channel_text.empty() ? "" : ",") + std::to_string(channel);
  }
  instrument::CallOptions line;
  line.options = {{"--rate", o.rate},
                  {"--depth", o.depth},
                  {"--channels", channel_text},
                  {"--range1", o.range1},
                  {"--range2", o.range2},
                  {"--trigger-mode", o.trigger_mode},
                  {"--trigger-channel", o.trigger_channel},
                  {"--trigger-edge", o.trigger_edge},
                  {"--trigger-level", std::to_string(o.trigger_level)},
                  {"--trigger-position", std::to_string(o.trigger_position)},
                  {"--mode", o.mode},
                  {"--current-range", o.current_range},
                  {"--timeout", std::to_string(o.timeout_ms)},
                  {"--probe1", o.probe1},
                  {"--probe2", o.probe2}};
  try {
    return instrument::ReadCaptureOptions(line);
  } catch (const instrument::UsageError& error) {
    throw BadValue(error.what());
  }
}

// The stream object: the thread that runs the acquisition on the device's link, and the
// consumer's side of the queue. Every method runs with the interpreter lock held and lets go
// of it while it waits.
class Stream {
 public:
  Stream(LinkRunner runner, const instrument::CaptureRequest& request, std::size_t queue,
         instrument::StreamLimits limits, CaptureMaker make)
      : runner_(std::move(runner)),
        make_(std::move(make)),
        stream_(std::make_unique<instrument::CaptureStream>(request, queue, limits)) {
    // Started in the body, not in the initializer list: Produce uses failure_, which is declared
    // after thread_ and would not be constructed yet.
    thread_ = std::thread([this] { Produce(); });
  }
  ~Stream() {
    // Without the stop, the join would wait for an acquisition that may have no limit. The join
    // itself is required because destroying a joinable std::thread terminates the process.
    stream_->Stop();
    Join();
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // The next capture, waiting for it; StopIteration once the stream ended and every queued
  // capture was given; the failure that ended it, once, after the captures before it.
  py::object Next() {
    for (;;) {
      if (closed_) throw py::stop_iteration();
      py::object capture;
      instrument::CaptureStream::Next next;
      {
        // Other Python threads run during the wait. When Take comes back with neither a capture
        // nor the end, the loop looks for a signal and waits again.
        py::gil_scoped_release release;
        next = stream_->Take(instrument::InstrumentLink::kInterruptionCheckMs,
                             [&](const instrument::StreamedCapture& queued) {
                               // The conversion makes Python objects inside a region that gave up
                               // the interpreter lock, so it takes the lock back for this
                               // callback. The assignment to capture belongs under it too, as it
                               // changes reference counts.
                               py::gil_scoped_acquire interpreter;
                               capture = make_(queued, stream_->Request());
                             });
      }
      if (next == instrument::CaptureStream::Next::kCapture) return capture;
      if (next == instrument::CaptureStream::Next::kEnded) {
        // Joining first guarantees that failure_ and the result are complete when RaiseFailure
        // reads them. closed_ is set before the raise so that the following call ends the
        // iteration instead of repeating the failure.
        Join();
        closed_ = true;
        RaiseFailure();
        throw py::stop_iteration();
      }
      // As the other waiting calls: Ctrl-C raises KeyboardInterrupt; the stream goes on
      // until it is closed (a `with` block or the loop's end does that).
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
  }

  // Stops the acquisition and waits until the link is free again; what is queued is dropped.
  void Close() {
    // Calling it again is harmless, as Join does its work once. Since closed_ is tested at the top
    // of Next, a later iteration stops even if captures were still queued.
    stream_->Stop();
    Join();
    closed_ = true;
  }

  std::uint64_t Lost() const { return stream_->Lost(); }
  std::uint64_t Published() const { return stream_->Published(); }
  bool Running() const { return !stream_->Ended(); }
  std::size_t Queue() const { return stream_->QueueCaptures(); }

 private:
  void Produce() {
    try {
      // A new thread holds no interpreter lock, yet the runner must be called with it. The lock
      // object lives inside the try block, so it is released before the handler and MarkEnded run.
      py::gil_scoped_acquire interpreter;
      runner_([this](instrument::InstrumentLink& link) { stream_->Run(link); });
    } catch (...) {
      failure_ = std::current_exception();  // a closed device: LinkNotOpened
    }
    // Reached after success and failure alike. If the runner threw before Run started, nothing
    // else here would tell the consumer that the stream is over.
    stream_->MarkEnded({});
  }

  // Once, whichever of two threads (one iterating, one closing) gets here first; the other
  // waits for it.
  void Join() {
    py::gil_scoped_release release;
    // The producer needs the interpreter lock to get out of the runner, so joining with the lock
    // held would deadlock. call_once is there because a std::thread can be joined once.
    std::call_once(joined_, [this] { thread_.join(); });
  }

  void RaiseFailure() {
    // An exception from the runner goes first, since the acquisition may not have started and its
    // result would say nothing about the cause.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    const instrument::AcquireResult result = stream_->Result();
    ThrowUnlessAnswered(result.outcome, "stream: " + result.step);
  }

  // The runner BindStream builds holds the device by shared_ptr, so the device outlives the thread
  // that uses its link.
  LinkRunner runner_;
  CaptureMaker make_;
  std::unique_ptr<instrument::CaptureStream> stream_;
  std::thread thread_;
  std::once_flag joined_;
  std::exception_ptr failure_;
  bool closed_ = false;
};

}  // namespace

void BindStreamOn(py::module_& m, py::handle device_class, RunnerOf runner_of, CaptureMaker make) {
  py::class_<Stream>(m, "Stream",
                     "The captures of Device.stream() as they are published: iterate over it "
                     "(each a StreamCapture), in a `with` block or not. Leaving the loop or the "
                     "block, or close(), stops the acquisition and frees the link.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &Stream::Next)
      .def("close", &Stream::Close,
           "Stops the acquisition and waits until the link is free; queued captures are dropped.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__",
           [](Stream& self, const py::object&, const py::object&, const py::object&) {
             self.Close();
             return false;
           })
      .def_property_readonly("lost", &Stream::Lost,
                             "Captures published while every slot of the queue was taken: "
                             "dropped, and missing from the sequence numbers.")
      .def_property_readonly("published", &Stream::Published,
                             "Captures the engine published since the stream started.")
      .def_property_readonly("running", &Stream::Running, "Whether the acquisition still runs.")
      .def_property_readonly("queue", &Stream::Queue, "The queue's size in captures.")
      .def("__repr__", [](const Stream& s) {
        return "Stream(published " + std::to_string(s.Published()) + ", lost " +
               std::to_string(s.Lost()) + (s.Running() ? ", running)" : ", ended)");
      });

  const py::object cls = py::reinterpret_borrow<py::object>(device_class);
  const auto stream = [runner_of, make](
                          py::handle self, const std::string& rate, const std::string& depth,
                          const std::vector<int>& channels, const std::string& range1,
                          const std::string& range2, const std::string& trigger_mode,
                          const std::string& trigger_channel, const std::string& trigger_edge,
                          int trigger_level, int trigger_position, const std::string& mode,
                          const std::string& current_range, int timeout_ms,
                          const py::object& probe1, const py::object& probe2,
                          const py::object& count, const py::object& duration_s, long long queue) {
    const instrument::CaptureRequest request =
        RequestOf({rate, depth, channels, range1, range2, trigger_mode, trigger_channel,
                   trigger_edge, trigger_level, trigger_position, mode, current_range, timeout_ms,
                   ProbeTextOf(probe1, "probe1"), ProbeTextOf(probe2, "probe2")});
    instrument::StreamLimits limits;
    if (!count.is_none()) {
      // bool is a subclass of int in Python, so True is ruled out by hand. It becomes 0, as 2.0 or
      // a text does, and shares the refusal of numbers below 1.
      const long long n = py::isinstance<py::bool_>(count) || !py::isinstance<py::int_>(count)
                              ? 0
                              : count.cast<long long>();
      if (n < 1)
        throw BadValue("count: " + py::repr(count).cast<std::string>() +
                       " is not a whole number of captures above 0 (None: until stopped)");
      limits.max_captures = static_cast<std::uint64_t>(n);
    }
    if (!duration_s.is_none()) {
      const double seconds =
          py::isinstance<py::bool_>(duration_s) ||
                  !(py::isinstance<py::int_>(duration_s) || py::isinstance<py::float_>(duration_s))
              ? 0
              : duration_s.cast<double>();
      // Negating the comparison also refuses NaN, for which seconds > 0 is false; seconds <= 0
      // would let it through.
      if (!(seconds > 0)) {
        throw BadValue("duration_s: " + py::repr(duration_s).cast<std::string>() +
                       " is not a number of seconds above 0 (None: until stopped)");
      }
      limits.max_seconds = seconds;
    }
    if (queue < 1 || queue > static_cast<long long>(kMostQueued)) {
      throw BadValue("queue: " + std::to_string(queue) + " is outside 1 to " +
                     std::to_string(kMostQueued) + " captures");
    }
    return std::make_unique<Stream>(runner_of(self), request, static_cast<std::size_t>(queue),
                                    limits, make);
  };
  // Attached by hand because this function gets a bare handle, not the typed class. is_method
  // makes the function bind its self argument, and the names and defaults must follow the lambda's
  // parameter order.
  cls.attr("stream") = py::cpp_function(
      stream, py::name("stream"), py::is_method(cls), py::arg("rate") = "1M",
      py::arg("depth") = "1K", py::arg("channels") = std::vector<int>{1, 2},
      py::arg("range1") = "±13.8V", py::arg("range2") = "±13.8V",
      py::arg("trigger_mode") = "自动触发", py::arg("trigger_channel") = "CH1",
      py::arg("trigger_edge") = "下降沿", py::arg("trigger_level") = scope::kTriggerLevelStart,
      py::arg("trigger_position") = scope::kTriggerPositionStart, py::arg("mode") = "示波器",
      py::arg("current_range") = "120mA", py::arg("timeout_ms") = 10000, py::arg("probe1") = 1,
      py::arg("probe2") = 1, py::arg("count") = py::none(), py::arg("duration_s") = py::none(),
      py::arg("queue") = static_cast<long long>(instrument::CaptureStream::kDefaultQueue),
      ""
      "Starts acquisition as \"启动采集\" does and yields every capture the engine reads out\n"
      "(\"自动刷新波形\"), each a StreamCapture, until count captures were published,\n"
      "duration_s seconds passed, or the stream is stopped; then stops as \"停止采集\".\n"
      "The capture options are dev.capture's, probe1 and probe2 with them: each capture's\n"
      "samples are at the probes' tips and its `probes` say by what. The captures wait in a\n"
      "queue of `queue` captures; one published while it is full is lost: Stream.lost\n"
      "counts them, and they are missing from the sequence numbers. Leaving a `with` block\n"
      "or the loop, or close(), stops it; other calls on the device wait until then. Ctrl-C\n"
      "raises KeyboardInterrupt.\n\n"
      "Raises BadValue at once (nothing sent); NoAnswer, Refused or LinkNotOpened from the\n"
      "iteration, after the captures taken before.");
}

}  // namespace velmax::python
