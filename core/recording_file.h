// SPDX-License-Identifier: GPL-3.0-or-later
// A recording of many captures in one HDF5 file that numpy, MATLAB and h5py open as it is:
//   /ch1, /ch2   float32, one row per capture (depth columns), chunked and extendable; a
//                channel that was not recorded has no dataset
//   /sequence    uint64, the engine's sequence number of each capture
//   /time_s      float64, seconds since the Unix epoch when each capture was published
//   attributes   sample_rate_hz, rate_index, depth, ch1_range_index, ch2_range_index,
//                measuring_mode, current_range_index, ch1_probe, ch2_probe, ch1_unit, started
// Rows are written a chunk at a time and the file is flushed after each, so that a recording
// cut short reads back up to its last whole capture. Before each chunk the writer checks the
// size limit, the free space on the disk, the process's file size limit (RLIMIT_FSIZE) and
// that the file's folder still exists, and ends the recording with the reason rather than let
// a write fail halfway: HDF5 cannot close a file whose chunk it could not write, and leaves
// one that no reader opens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmax {

struct RecordingSettings {
  double sample_rate_hz = 0;
  int rate_index = 0;
  std::uint32_t depth = 0;  // samples per channel and capture
  int ch1_range_index = 0;
  int ch2_range_index = 0;
  int measuring_mode = 0;
  int current_range_index = 0;
  double ch1_probe = 1.0;
  double ch2_probe = 1.0;
  bool ch1 = true;
  bool ch2 = true;
  std::string ch1_unit = "V";
  std::string started;  // "YYYY-MM-DD hh:mm:ss"
};

class RecordingWriter {
 public:
  // Creates (or replaces) the file; empty with `error` set when it cannot. `max_bytes` 0: no
  // size limit.
  static std::unique_ptr<RecordingWriter> Create(const std::string& path,
                                                 const RecordingSettings& settings,
                                                 std::uint64_t max_bytes, std::string* error);
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // Adds one capture (depth samples of each recorded channel). False once the recording has
  // ended; Reason() says why. A capture may stay buffered until its chunk is full or Close.
  bool Append(std::uint64_t sequence, double time_s, const float* ch1, const float* ch2);
  // Writes what is buffered and closes the file; false when that failed (Reason()).
  bool Close();

  std::uint64_t Written() const { return written_; }     // captures in the file
  std::uint64_t Accepted() const { return accepted_; }   // written or buffered
  std::uint64_t Bytes() const { return bytes_; }         // sample and index bytes written
  const std::string& Reason() const { return reason_; }  // empty while it runs
  std::uint64_t BytesPerCapture() const { return row_bytes_; }
  const RecordingSettings& Settings() const { return settings_; }

 private:
  RecordingWriter() = default;
  bool WriteBuffered();
  bool Fail(std::string reason);

  struct Handles;
  std::unique_ptr<Handles> h5_;
  std::string path_;
  std::string folder_;
  RecordingSettings settings_;
  std::uint64_t max_bytes_ = 0;
  std::uint64_t row_bytes_ = 0;
  std::uint32_t chunk_rows_ = 1;
  std::vector<float> ch1_rows_, ch2_rows_;
  std::vector<std::uint64_t> sequences_;
  std::vector<double> times_;
  std::uint64_t written_ = 0;
  std::uint64_t accepted_ = 0;
  std::uint64_t bytes_ = 0;
  std::string reason_;
  bool closed_ = false;
};

// A recording read back: its settings and, by index, each capture, one row at a time (only the
// sequence and time columns are read whole). A recording whose writer was cut short opens up
// to its last whole capture.
class RecordingReader {
 public:
  // Empty when the file is no recording or cannot be read, with `error` saying why (without
  // the file's name: the caller names it).
  static std::unique_ptr<RecordingReader> Open(const std::string& path, std::string* error);
  ~RecordingReader();
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  const RecordingSettings& Settings() const { return settings_; }
  std::uint64_t Count() const { return count_; }  // whole captures
  std::uint64_t Sequence(std::uint64_t index) const { return sequences_[index]; }
  double Time(std::uint64_t index) const { return times_[index]; }
  // One capture's channels (empty for a channel not recorded); false when it cannot be read.
  bool Read(std::uint64_t index, std::vector<float>* ch1, std::vector<float>* ch2) const;

 private:
  RecordingReader() = default;
  struct Handles;
  std::unique_ptr<Handles> h5_;
  RecordingSettings settings_;
  std::uint64_t count_ = 0;
  std::vector<std::uint64_t> sequences_;
  std::vector<double> times_;
};

}  // namespace velmax
