// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recorder.h"

#include <algorithm>
#include <cstring>

#include "core/language.h"

namespace velmax {

// Hands captures from the publishing thread to a writer thread by moving slot numbers between two
// queues: Offer takes one from free_ and puts it in filled_, WriterLoop brings it back. mutex_
// guards the queues, ending_ and progress_, but not the sample buffers: a slot in neither queue
// belongs to the side that took it. Ending just sets a flag; the loop then drains the queue,
// closes the file and marks the progress finished. The thread starts last because it uses the
// slots set up before it.
Recorder::Recorder(std::unique_ptr<RecordingWriter> writer, RecorderLimits limits,
                   std::size_t queue_captures, Clock clock)
    : writer_(std::move(writer)), limits_(limits), clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  }
  const RecordingSettings& settings = writer_->Settings();
  depth_ = settings.depth;
  ch1_ = settings.ch1;
  ch2_ = settings.ch2;
  // Every slot's buffers are sized once here: offering a capture allocates nothing.
  slots_.resize(std::max<std::size_t>(queue_captures, 1));
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].ch1.assign(ch1_ ? depth_ : 0, 0.0f);
    slots_[i].ch2.assign(ch2_ ? depth_ : 0, 0.0f);
    free_.push_back(i);
  }
  thread_ = std::thread([this] { WriterLoop(); });
}

Recorder::~Recorder() { Stop(); }

// The caller holds mutex_. The first ending wins, so a later limit cannot replace its reason.
void Recorder::EndLocked(const std::string& reason) {
  if (ending_) return;
  ending_ = true;
  progress_.reason = reason;
  ready_.notify_all();
}

bool Recorder::Offer(std::uint64_t sequence, double time_s, const float* ch1, const float* ch2) {
  std::size_t slot = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ending_) return false;
    const double now = clock_();
    if (first_offer_ < 0) first_offer_ = now;
    progress_.seconds = now - first_offer_;
    // With a limit of 10 s, a capture offered exactly 10 s after the first ends the recording and
    // is not counted as offered.
    if (limits_.max_seconds > 0 && progress_.seconds >= limits_.max_seconds) {
      EndLocked(Tr("已达到设定时长"));
      return false;
    }
    ++progress_.offered;
    if (free_.empty()) {
      ++progress_.lost;
      return false;
    }
    slot = free_.front();
    free_.pop_front();
  }
  // The copy runs outside the lock: the writer goes on with the slots it has meanwhile.
  Slot& s = slots_[slot];
  s.sequence = sequence;
  s.time_s = time_s;
  if (ch1_ && ch1) std::memcpy(s.ch1.data(), ch1, depth_ * sizeof(float));
  if (ch2_ && ch2) std::memcpy(s.ch2.data(), ch2, depth_ * sizeof(float));
  std::lock_guard<std::mutex> lock(mutex_);
  filled_.push_back(slot);
  // Lost captures do not use up the limit: 5 offered and 2 lost make 3 taken.
  const std::uint64_t taken = progress_.offered - progress_.lost;
  if (limits_.max_captures > 0 && taken >= limits_.max_captures) {
    EndLocked(Tr("已达到设定采集次数"));
  }
  ready_.notify_all();
  return true;
}

void Recorder::WriterLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return !filled_.empty() || ending_; });
    if (filled_.empty()) break;  // ending and drained
    const std::size_t slot = filled_.front();
    filled_.pop_front();
    // Append may wait on the disk, so the lock is released; the slot is in neither queue, and
    // Offer cannot refill it meanwhile.
    lock.unlock();
    const Slot& s = slots_[slot];
    const bool ok = writer_->Append(s.sequence, s.time_s, ch1_ ? s.ch1.data() : nullptr,
                                    ch2_ ? s.ch2.data() : nullptr);
    lock.lock();
    free_.push_back(slot);
    progress_.written = writer_->Accepted();
    progress_.bytes = writer_->Accepted() * writer_->BytesPerCapture();
    if (!ok) {
      // The file takes nothing more: what is still queued is dropped with it.
      EndLocked(writer_->Reason());
      for (std::size_t left : filled_) free_.push_back(left);
      filled_.clear();
      break;
    }
  }
  lock.unlock();
  const bool closed = writer_->Close();
  lock.lock();
  progress_.written = writer_->Written();
  progress_.bytes = writer_->Bytes();
  // Catches a failure that came after Stop or in the closing itself; a reason already set stays.
  if (!closed && progress_.reason.empty()) progress_.reason = writer_->Reason();
  progress_.finished = true;
}

void Recorder::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Sets the flag without EndLocked, so a plain stop leaves the reason empty.
    if (!ending_) {
      ending_ = true;
      ready_.notify_all();
    }
  }
  if (thread_.joinable()) thread_.join();
}

bool Recorder::Ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ending_;
}

RecorderProgress Recorder::Progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

}  // namespace velmax
