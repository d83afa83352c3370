// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's two sides: the thread that publishes captures offers each one, which copies
// it into a free slot of a bounded queue and returns at once (never waiting on the disk); a
// writer thread of its own takes the slots in order and appends them to the recording file.
// When no slot is free the capture is lost and counted, not waited for. The recording ends on
// Stop, on a set number of captures, a set duration, the file's size limit or a failure of
// the file (disk full, folder gone); its progress says which.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/recording_file.h"

namespace velmax {

struct RecorderLimits {
  std::uint64_t max_captures = 0;  // 0: no limit
  double max_seconds = 0;          // 0: no limit; counted from the first capture offered
};

struct RecorderProgress {
  std::uint64_t offered = 0;  // captures offered while the recording ran
  std::uint64_t written = 0;  // in the file (or its last buffered chunk)
  std::uint64_t lost = 0;     // offered while every slot was taken
  std::uint64_t bytes = 0;    // sample and index bytes accepted by the file
  double seconds = 0;         // since the first capture
  bool finished = false;      // the writer has closed the file
  std::string reason;         // why it ended; empty while it runs or after Stop
};

class Recorder {
 public:
  using Clock = std::function<double()>;  // seconds, steadily rising
  Recorder(std::unique_ptr<RecordingWriter> writer, RecorderLimits limits,
           std::size_t queue_captures = 64, Clock clock = nullptr);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // From the publishing thread: false when the capture was not taken (lost or ended).
  bool Offer(std::uint64_t sequence, double time_s, const float* ch1, const float* ch2);
  // Ends the recording: what is queued is written, then the file is closed. Waits for that.
  void Stop();
  // Whether the recording takes no more captures (a limit was reached, it failed or stopped).
  bool Ended() const;
  RecorderProgress Progress() const;

 private:
  struct Slot {
    std::uint64_t sequence = 0;
    double time_s = 0;
    std::vector<float> ch1, ch2;
  };
  void WriterLoop();
  void EndLocked(const std::string& reason);

  std::unique_ptr<RecordingWriter> writer_;
  RecorderLimits limits_;
  Clock clock_;
  std::uint32_t depth_ = 0;
  bool ch1_ = false, ch2_ = false;
  std::vector<Slot> slots_;

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::size_t> free_;    // slots the publisher may fill
  std::deque<std::size_t> filled_;  // slots the writer takes, in order
  bool ending_ = false;
  double first_offer_ = -1;
  RecorderProgress progress_;
  std::thread thread_;
};

}  // namespace velmax
