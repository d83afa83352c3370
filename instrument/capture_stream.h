// SPDX-License-Identifier: GPL-3.0-or-later
// Every capture the engine publishes, handed from the thread that runs the link to a consumer
// through a bounded queue. The acquisition is AcquireCaptures' (start, read-outs, stop); the
// captures come from the engine's capture tap, so none is skipped however the consumer keeps
// up. When every slot is taken the newest capture is lost and counted, never waited for: the
// engine's cycle must not stall. Sequence numbers are the engine's, so a gap shows the loss.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "instrument/instrument_calls.h"
#include "instrument/instrument_link.h"

namespace velmax::instrument {

struct StreamLimits {
  std::uint64_t max_captures = 0;  // 0: no limit; counts the captures published
  double max_seconds = 0;          // 0: no limit; counted from the start
};

struct StreamedCapture {
  std::uint64_t sequence = 0;  // the engine's number of the capture
  double time_s = 0;           // Unix seconds when it was published
  std::uint32_t sample_count = 0;
  int sample_rate_index = 0;
  std::vector<float> ch1, ch2;  // sample_count each (ch2 empty when not asked for)
};

class CaptureStream {
 public:
  static constexpr std::size_t kDefaultQueue = 64;
  CaptureStream(const CaptureRequest& request, std::size_t queue_captures, StreamLimits limits);
  CaptureStream(const CaptureStream&) = delete;
  CaptureStream& operator=(const CaptureStream&) = delete;

  // On the thread that has the link, for as long as the stream runs: the acquisition with
  // every published capture queued, until Stop, a limit or a failed step ends it; the
  // acquisition is stopped before it returns. The link's interruption check is the stream's
  // own meanwhile (Stop ends a wait within InstrumentLink::kInterruptionCheckMs).
  AcquireResult Run(InstrumentLink& link);
  // From any thread: ends the read-outs soon; Run returns once the acquisition is stopped.
  void Stop();
  // Run has returned (or will never run): no capture is queued any more.
  void MarkEnded(const AcquireResult& result);

  // The consumer's side: waits up to `wait_ms` for the oldest queued capture and hands it to
  // `read`, whole while `read` runs. kEnded once the stream ended and its queue is empty.
  enum class Next { kCapture, kWaiting, kEnded };
  Next Take(int wait_ms, const std::function<void(const StreamedCapture&)>& read);

  std::uint64_t Published() const;  // captures the engine published during the stream
  std::uint64_t Lost() const;       // of them, those that found every slot taken
  bool Ended() const;
  AcquireResult Result() const;  // how Run ended, once Ended()
  const CaptureRequest& Request() const { return request_; }
  std::size_t QueueCaptures() const { return slots_.size(); }

 private:
  void Offer(const Capture& capture);
  bool LimitReached() const;

  CaptureRequest request_;
  StreamLimits limits_;
  std::uint32_t depth_ = 0;
  std::vector<StreamedCapture> slots_;  // sized once: queueing allocates nothing

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::size_t> free_;
  std::deque<std::size_t> filled_;
  std::uint64_t published_ = 0;
  std::uint64_t lost_ = 0;
  bool ended_ = false;
  AcquireResult result_;
  std::atomic<bool> stop_{false};
  double started_s_ = 0;
};

}  // namespace velmax::instrument
