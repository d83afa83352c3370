// SPDX-License-Identifier: GPL-3.0-or-later
// Device.stream(...): every capture the engine publishes, as an iterator, from a thread of
// the stream's own that holds the device's link while the stream runs (instrument/
// capture_stream.h), with a bounded queue whose overflow is counted (Stream.lost) and shows
// as a gap in the captures' sequence numbers. Its items are velmax.StreamCapture: a Capture
// with its sequence number and the time it was published.
//
// BindStream is instantiated where Device and Capture are defined: its two small pieces
// reach into them (the device's lock and link; the capture's fields), the rest is in
// stream_binding.cpp.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "core/capture_csv.h"
#include "instrument/capture_stream.h"
#include "instrument/instrument_calls.h"
#include "instrument/instrument_link.h"

namespace velmax::python {

// Runs a task on the device's link with the device's lock held, as the device's own calls
// do; called on the stream's thread with the interpreter lock held (the device lets go of it
// while the task runs).
using LinkTask = std::function<void(instrument::InstrumentLink&)>;
using LinkRunner = std::function<void(const LinkTask&)>;
using RunnerOf = std::function<LinkRunner(pybind11::handle device)>;
// One queued capture as the Python object the iterator yields (interpreter lock held).
using CaptureMaker = std::function<pybind11::object(const instrument::StreamedCapture&,
                                                    const instrument::CaptureRequest&)>;

void BindStreamOn(pybind11::module_& m, pybind11::handle device_class, RunnerOf runner_of,
                  CaptureMaker make);

// A capture with its place in the engine's count.
template <typename Base>
struct SequencedCapture : Base {
  std::uint64_t sequence = 0;
  double time_s = 0;
};

template <typename CaptureResult, typename DeviceClass>
void BindStream(pybind11::module_& m, DeviceClass& device) {
  namespace py = pybind11;
  using Device = typename DeviceClass::type;
  using Streamed = SequencedCapture<CaptureResult>;
  py::class_<Streamed, CaptureResult>(
      m, "StreamCapture",
      "A Capture of Device.stream(), with the engine's sequence number of it (consecutive "
      "captures count up by one: a gap is the captures lost) and when it was published.")
      .def_readonly("sequence", &Streamed::sequence, "The engine's sequence number of the capture.")
      .def_readonly("time_s", &Streamed::time_s, "When it was published, Unix seconds.");
  const RunnerOf runner_of = [](py::handle self) -> LinkRunner {
    auto owner = self.cast<std::shared_ptr<Device>>();
    return [owner](const LinkTask& task) {
      owner->Run([&](instrument::InstrumentLink& link) {
        task(link);
        return 0;
      });
    };
  };
  const CaptureMaker make = [](const instrument::StreamedCapture& s,
                               const instrument::CaptureRequest& request) {
    Streamed capture;
    capture.request = request;
    capture.info = instrument::CaptureInfo(request, s.sample_rate_index, s.sample_count,
                                           static_cast<std::int64_t>(s.time_s));
    capture.sequence = s.sequence;
    capture.time_s = s.time_s;
    const std::uint32_t n = s.sample_count;
    py::array_t<float> ch1(n);
    py::array_t<double> time_us(n);
    std::memcpy(ch1.mutable_data(), s.ch1.data(), n * sizeof(float));
    double* times = time_us.mutable_data();
    for (std::uint32_t i = 0; i < n; ++i) times[i] = SampleTimeUs(i, s.sample_rate_index);
    capture.ch1 = std::move(ch1);
    capture.time_us = std::move(time_us);
    if (request.write_ch2) {
      py::array_t<float> ch2(n);
      std::memcpy(ch2.mutable_data(), s.ch2.data(), n * sizeof(float));
      capture.ch2 = std::move(ch2);
    }
    return py::cast(std::move(capture));
  };
  BindStreamOn(m, device, runner_of, make);
}

}  // namespace velmax::python
