// SPDX-License-Identifier: GPL-3.0-or-later
#include "python/recording_binding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "core/recording_file.h"

namespace py = pybind11;

namespace velmax::python {
namespace {

// Reads a recording file through one RecordingReader and hands its captures to Python as numpy
// arrays. The constructor raises ValueError when the reader could not be opened, so the other
// methods use reader_ without testing it. Capture fetches the samples of one index, while
// Sequences and Times collect one number per capture for the whole file. The arrays given out are
// copies, so they stay usable after the recording object is gone.
class Recording {
 public:
  explicit Recording(const std::string& path) {
    std::string error;
    reader_ = RecordingReader::Open(path, &error);
    if (!reader_) throw py::value_error(path + ": " + error);
  }
  std::uint64_t Count() const { return reader_->Count(); }
  const RecordingSettings& Settings() const { return reader_->Settings(); }

  // Negative indices count from the end: with 5 captures, -1 becomes 4, while -6 becomes -1 and
  // raises IndexError, as 5 does. That IndexError also ends a plain for loop over the recording,
  // since the class defines no iterator of its own.
  py::dict Capture(long long index) const {
    const auto count = static_cast<long long>(Count());
    if (index < 0) index += count;
    if (index < 0 || index >= count) throw py::index_error("capture index out of range");
    std::vector<float> ch1, ch2;
    {
      // The samples go into plain vectors so that the interpreter lock can be released during the
      // read. The block closes before the dict is made because Python objects need the lock again;
      // the throw takes it back on its way out.
      py::gil_scoped_release release;
      if (!reader_->Read(static_cast<std::uint64_t>(index), &ch1, &ch2)) {
        throw std::runtime_error("the capture could not be read");
      }
    }
    const auto at = static_cast<std::uint64_t>(index);
    py::dict capture;
    capture["sequence"] = reader_->Sequence(at);
    capture["time_s"] = reader_->Time(at);
    auto array = [](bool recorded, const std::vector<float>& samples) -> py::object {
      if (!recorded) return py::none();
      // Given no base object, numpy copies the samples, which is needed because ch1 and ch2 die
      // with the call.
      return py::array_t<float>(static_cast<py::ssize_t>(samples.size()), samples.data());
    };
    capture["ch1"] = array(Settings().ch1, ch1);
    capture["ch2"] = array(Settings().ch2, ch2);
    return capture;
  }

  py::array_t<std::uint64_t> Sequences() const {
    py::array_t<std::uint64_t> out(Count());
    for (std::uint64_t i = 0; i < Count(); ++i) out.mutable_at(i) = reader_->Sequence(i);
    return out;
  }
  py::array_t<double> Times() const {
    py::array_t<double> out(Count());
    for (std::uint64_t i = 0; i < Count(); ++i) out.mutable_at(i) = reader_->Time(i);
    return out;
  }

 private:
  std::unique_ptr<RecordingReader> reader_;
};

}  // namespace

void BindRecording(py::module_& m) {
  py::class_<Recording>(m, "Recording",
                        "A recording of velmax-cli record: its settings and its captures by "
                        "index (len() whole captures).")
      .def("__len__", &Recording::Count)
      .def("__getitem__", &Recording::Capture, py::arg("index"),
           "Capture `index`: {'sequence', 'time_s', 'ch1', 'ch2'} (numpy float32; None for "
           "a channel not recorded).")
      .def_property_readonly(
          "rate_hz", [](const Recording& r) { return r.Settings().sample_rate_hz; },
          "Samples per second.")
      .def_property_readonly(
          "depth", [](const Recording& r) { return r.Settings().depth; },
          "Samples per channel and capture.")
      .def_property_readonly(
          "probes",
          [](const Recording& r) {
            return py::make_tuple(r.Settings().ch1_probe, r.Settings().ch2_probe);
          },
          "The probe factors of CH1 and CH2 the samples were scaled by.")
      .def_property_readonly(
          "ch1_unit", [](const Recording& r) { return r.Settings().ch1_unit; },
          "\"V\", or \"mA\" in the high-side current mode.")
      .def_property_readonly(
          "started", [](const Recording& r) { return r.Settings().started; },
          "When the recording started, \"YYYY-MM-DD hh:mm:ss\" in local time.")
      .def_property_readonly("sequence", &Recording::Sequences,
                             "The engine's sequence number of each capture, numpy uint64.")
      .def_property_readonly("time_s", &Recording::Times,
                             "When each capture was published, Unix seconds, numpy float64.");
  // The Recording is returned by value and moved into its Python object, since its unique_ptr
  // cannot be copied. The class is bound without a constructor, so scripts get one here.
  m.def(
      "open_recording", [](const std::string& path) { return Recording(path); }, py::arg("path"),
      "Opens a recording file (HDF5) of velmax-cli record; ValueError when it is none.");
}

}  // namespace velmax::python
