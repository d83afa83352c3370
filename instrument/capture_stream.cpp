// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/capture_stream.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>

#include "core/language.h"
#include "core/scope_tables.h"

namespace velmax::instrument {
namespace {

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Copies `n` samples, multiplied by the probe factor where it is not 1.
void CopyScaled(float* to, const float* from, std::size_t n, double probe) {
  if (probe == 1.0) {
    std::memcpy(to, from, n * sizeof(float));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<float>(from[i] * probe);
}

}  // namespace

CaptureStream::CaptureStream(const CaptureRequest& request, std::size_t queue_captures,
                             StreamLimits limits)
    : request_(request), limits_(limits) {
  depth_ = scope::DepthSamples(request.settings.depth_index);
  slots_.resize(std::max<std::size_t>(queue_captures, 1));
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].ch1.resize(depth_);
    slots_[i].ch2.resize(request.write_ch2 ? depth_ : 0);
    free_.push_back(i);
  }
}

bool CaptureStream::LimitReached() const {
  if (limits_.max_seconds > 0 && SteadySeconds() - started_s_ >= limits_.max_seconds) return true;
  if (limits_.max_captures == 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return published_ >= limits_.max_captures;
}

// On the engine's cycle (the thread of Run): a copy into a free slot, or a capture lost.
void CaptureStream::Offer(const Capture& capture) {
  std::size_t slot = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The read-out after the last one counted may still end before the stop: not ours.
    if (limits_.max_captures > 0 && published_ >= limits_.max_captures) return;
    ++published_;
    if (free_.empty()) {
      ++lost_;
      return;
    }
    slot = free_.front();
    free_.pop_front();
  }
  // Outside the lock: the consumer goes on with the slots it has meanwhile.
  StreamedCapture& s = slots_[slot];
  const std::size_t n =
      std::min<std::size_t>({capture.sample_count, depth_, capture.ch1.size(), capture.ch2.size()});
  s.sequence = capture.sequence;
  s.time_s = WallSeconds();
  s.sample_count = static_cast<std::uint32_t>(n);
  s.sample_rate_index = capture.sample_rate_index;
  // As dev.capture scales: no factor on CH1's current in the high-side current mode.
  const ProbeFactors probes = AppliedProbes(request_);
  CopyScaled(s.ch1.data(), capture.ch1.data(), n, probes.ch1);
  if (request_.write_ch2) CopyScaled(s.ch2.data(), capture.ch2.data(), n, probes.ch2);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    filled_.push_back(slot);
  }
  ready_.notify_all();
}

AcquireResult CaptureStream::Run(InstrumentLink& link) {
  started_s_ = SteadySeconds();
  std::function<bool()> callers_check = link.TakeInterruption();
  // Ends a wait for a read-out; once the read-outs are over, the stop that follows runs to
  // its answer uninterrupted.
  bool stopping = false;
  link.SetInterruption([&] { return !stopping && (stop_.load() || LimitReached()); });
  link.Commands().SetCaptureTap([this](const Capture& capture) { Offer(capture); });
  CaptureRequest request = request_;
  request.count = INT_MAX;  // the stream's own limits end it
  AcquireResult result;
  try {
    result = AcquireCaptures(link, request, [&](const Capture&, std::int64_t) {
      stopping = stop_.load() || LimitReached();
      return !stopping;
    });
  } catch (const Interrupted&) {
    // Stopped while waiting for a read-out; AcquireCaptures has sent the stop.
    result.stopped = true;
    result.step = Tr("停止采集");
    result.outcome = Outcome{Outcome::Kind::kAnswered};
  }
  link.Commands().SetCaptureTap({});
  link.SetInterruption(std::move(callers_check));
  // A refusal on the way (a read-out block) is what ended a read-out that got no answer.
  if (const std::optional<Outcome> refusal = link.TakeRefusal();
      refusal && result.outcome.kind == Outcome::Kind::kNoAnswer) {
    result.outcome = *refusal;
  }
  link.TakeSystemLines();
  link.TakeLuaLines();
  MarkEnded(result);
  return result;
}

void CaptureStream::Stop() { stop_.store(true); }

void CaptureStream::MarkEnded(const AcquireResult& result) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return;
    ended_ = true;
    result_ = result;
  }
  ready_.notify_all();
}

CaptureStream::Next CaptureStream::Take(int wait_ms,
                                        const std::function<void(const StreamedCapture&)>& read) {
  std::size_t slot = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait_for(lock, std::chrono::milliseconds(wait_ms),
                    [this] { return !filled_.empty() || ended_; });
    if (filled_.empty()) return ended_ ? Next::kEnded : Next::kWaiting;
    slot = filled_.front();
    filled_.pop_front();
  }
  // The slot goes back to the free ones however `read` ends.
  struct Release {
    CaptureStream& stream;
    std::size_t slot;
    ~Release() {
      std::lock_guard<std::mutex> lock(stream.mutex_);
      stream.free_.push_back(slot);
    }
  } release{*this, slot};
  read(slots_[slot]);
  return Next::kCapture;
}

std::uint64_t CaptureStream::Published() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return published_;
}

std::uint64_t CaptureStream::Lost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lost_;
}

bool CaptureStream::Ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

AcquireResult CaptureStream::Result() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

}  // namespace velmax::instrument
