// SPDX-License-Identifier: GPL-3.0-or-later
// Posting, immediate sends and the steps of the read-out, status poll, Lua download, device
// search and posted commands. The firmware upgrade steps are in comm_engine_upgrade.cpp.
#include "link/comm_engine.h"

#include <algorithm>
#include <cstring>

#include "core/language.h"
#include "core/lua_texts.h"
#include "core/register_map.h"
#include "link/elapsed.h"
#include "link/engine_steps.h"

namespace velmax {

using namespace step;

namespace {

constexpr std::uint32_t kPostedLimitMs = 1000;
constexpr std::uint32_t kReadoutStartLimitMs = 1000;
constexpr std::uint32_t kCh1BlockLimitMs = 2000;
constexpr std::uint32_t kShortLimitMs = 100;  // CH2 blocks, status poll, search window
constexpr std::uint32_t kLuaBlockLimitMs = 500;
constexpr std::uint32_t kLuaBlockBytes = 1024;
constexpr std::uint16_t kWaveBlockCount = reg::kWaveBlockRegisters;

}  // namespace

CommEngine::CommEngine(RequestBuilder& builder, ExchangeInFlight& in_flight, EngineInputs& inputs,
                       EngineOutputs& outputs, const Clock& clock, LinkControl& link,
                       DeviceState& state)
    : builder_(builder),
      in_flight_(in_flight),
      inputs_(inputs),
      outputs_(outputs),
      clock_(clock),
      link_(link),
      state_(state),
      immediates_(kImmediateQueueSize) {}

// ---- posting (UI thread) ----

void CommEngine::Post(int step, std::uint16_t reg, std::uint16_t value, std::uint16_t count,
                      const std::uint16_t* data, std::size_t words, bool confirmed) {
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending_.Step = step;
    pending_.Register = reg;
    pending_.Value = value;
    pending_.Count = count;
    if (data) std::copy_n(data, std::min(words, kRequestDataWords), pending_.Data.begin());
    // The confirmation belongs to the next 10H post alone; a post that replaces it loses it.
    pending_.Confirm = step == kPosted10H && (confirm_armed_.exchange(false) || confirmed);
    pending_.Posted = 1;
  }
  link_.Wake();
}

void CommEngine::PostRead03H(std::uint16_t reg, std::uint16_t count) {
  Post(kPostedRead, reg, 0, count, nullptr, 0);
}

void CommEngine::PostWrite06H(std::uint16_t reg, std::uint16_t value) {
  Post(kPosted06H, reg, value, 0, nullptr, 0);
}

void CommEngine::PostWrite10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words) {
  Post(kPosted10H, reg, 0, count, words, count);
}

void CommEngine::PostConfirmedWrite10H(std::uint16_t reg, std::uint16_t count,
                                       const std::uint16_t* words) {
  Post(kPosted10H, reg, 0, count, words, count, true);
}

void CommEngine::PostWrite0FH(std::uint16_t first_coil, std::uint16_t count,
                              const std::uint8_t* bytes) {
  // One coil byte per element; the element count is held in 8 bits, as in the frame.
  const std::size_t elements = ((static_cast<std::size_t>(count) + 7) / 8) % 256;
  std::array<std::uint16_t, kRequestDataWords> data{};
  for (std::size_t i = 0; i < elements; ++i) data[i] = bytes[i];
  Post(kPosted0FH, first_coil, 0, count, data.data(), elements);
}

void CommEngine::PostLuaDownload(const std::uint8_t* program, std::uint32_t length) {
  if (length > kProgramCapacity) return;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    // The Lua buffers take their capacity with the first download, not at start-up: a
    // program that never downloads Lua never touches their megabyte each.
    if (staged_program_.size() < kProgramCapacity) staged_program_.resize(kProgramCapacity);
    if (length) std::memcpy(staged_program_.data(), program, length);
    staged_length_ = length;
    pending_.Step = kLuaStart;
    pending_.Confirm = false;
    pending_.Posted = 1;
  }
  link_.Wake();
}

void CommEngine::PostDeviceSearch() {
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    pending_.Step = kSearch;
    pending_.Confirm = false;
    pending_.Posted = 1;
  }
  link_.Wake();
}

bool CommEngine::CommandPosted() const {
  std::lock_guard<std::mutex> lock(pending_mutex_);
  return pending_.Posted != 0;
}

void CommEngine::ClearPosted() {
  std::lock_guard<std::mutex> lock(pending_mutex_);
  pending_.Posted = 0;
}

void CommEngine::RequestCommStep(int step) {
  {
    std::lock_guard<std::mutex> lock(step_request_mutex_);
    step_requested_ = true;
    requested_step_ = step;
  }
  link_.Wake();
}

void CommEngine::SetUpgradeImage(std::vector<std::uint8_t> image) {
  std::lock_guard<std::mutex> lock(step_request_mutex_);
  staged_image_ = std::move(image);
  image_staged_ = true;
}

// ---- immediate sends (queued on the UI thread, sent by the engine) ----

bool CommEngine::Enqueue(const ImmediateRequest& request) {
  std::lock_guard<std::mutex> lock(immediate_mutex_);
  if (immediate_count_ == immediates_.size()) return false;
  immediates_[(immediate_head_ + immediate_count_) % immediates_.size()] = request;
  ++immediate_count_;
  return true;
}

template <typename Fill>
void CommEngine::QueueImmediate(bool broadcast, Fill fill) {
  // May raise LinkAddressError, which the caller sees; false drops the send.
  if (!link_.CanSendNow(broadcast)) return;
  ImmediateRequest request;
  fill(request);
  if (Enqueue(request)) link_.Wake();
}

void CommEngine::Immediate06H(std::uint16_t reg, std::uint16_t value) {
  QueueImmediate(false, [&](ImmediateRequest& r) {
    r.kind = ImmediateKind::Write06H;
    r.reg = reg;
    r.value = value;
  });
}

void CommEngine::Immediate10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words) {
  if (count > kMaxWriteRegisters) return;
  QueueImmediate(false, [&](ImmediateRequest& r) {
    r.kind = ImmediateKind::Write10H;
    r.reg = reg;
    r.count = count;
    std::copy_n(words, count, r.words.begin());
  });
}

void CommEngine::ImmediateBroadcast10H(const MacAddress& mac, std::uint16_t reg,
                                       std::uint16_t count, const std::uint16_t* words) {
  if (count > kMaxBroadcastRegisters) return;
  QueueImmediate(true, [&](ImmediateRequest& r) {
    r.kind = ImmediateKind::Broadcast10H;
    r.mac = mac;
    r.reg = reg;
    r.count = count;
    std::copy_n(words, count, r.words.begin());
  });
}

void CommEngine::Immediate65H(const std::uint8_t* text, std::uint32_t length) {
  if (length > kMaxBlockBytes) return;
  QueueImmediate(false, [&](ImmediateRequest& r) {
    r.kind = ImmediateKind::Lua65H;
    r.length = length;
    if (length) std::memcpy(r.text.data(), text, length);
  });
}

void CommEngine::LimitCaptures(int captures) {
  // No frame goes out, so the link need not be usable; the entry only orders the limit.
  ImmediateRequest request;
  request.kind = ImmediateKind::CaptureLimit;
  request.length = static_cast<std::uint32_t>(captures);
  if (Enqueue(request)) link_.Wake();
}

std::size_t CommEngine::QueuedImmediates() const {
  std::lock_guard<std::mutex> lock(immediate_mutex_);
  return immediate_count_;
}

void CommEngine::SendImmediate(const ImmediateRequest& r) {
  switch (r.kind) {
    case ImmediateKind::Write06H:
      builder_.Request06H(r.reg, r.value);
      break;
    case ImmediateKind::Write10H:
      builder_.Request10H(r.reg, r.count, r.words.data());
      break;
    case ImmediateKind::Broadcast10H:
      builder_.Broadcast10H(r.mac, r.reg, r.count, r.words.data());
      break;
    case ImmediateKind::Lua65H:
      builder_.Request65H(r.text.data(), r.length);
      break;
    case ImmediateKind::CaptureLimit:
      break;
  }
}

// Steps that wait for the answer to a request of the engine; no other frame may go out
// while one of them runs, or its answer could be taken for the one awaited.
bool CommEngine::IsWaitingStep(int step) {
  switch (step) {
    case kWaitReadoutStarted:
    case kWaitCh1Block:
    case kWaitCh2Block:
    case kWaitStatus:
    case kWaitRaw:
    case kLuaWaitBlock:
    case kPostedReadWait:
    case kPosted06HWait:
    case kPosted10HWait:
    case kPosted0FHWait:
    case kSearchWait:
    case kUpgradeWaitDescription:
    case kUpgradeWaitErase:
    case kUpgradeWaitBlock:
    case kUpgradeWaitEnd:
    case kUpgradeWaitReset:
    case kUpgradeWaitUnplugProbe:
    case kUpgradeWaitReplugProbe:
      return true;
    default:
      return false;
  }
}

bool CommEngine::ServeImmediates() {
  if (immediate_in_flight_) {
    const bool expired = Expired(immediate_stamp_, kImmediateLimitMs);
    if (!Replied() && !expired) return false;
    immediate_in_flight_ = false;
  }
  if (IsWaitingStep(comm_step_.load())) return true;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(immediate_mutex_);
      if (immediate_count_ == 0) return true;
      immediate_out_ = immediates_[immediate_head_];
      immediate_head_ = (immediate_head_ + 1) % immediates_.size();
      --immediate_count_;
    }
    if (immediate_out_.kind != ImmediateKind::CaptureLimit) break;
    // The read-out running, if any, started before the sends it follows.
    captures_left_ = static_cast<int>(immediate_out_.length);
    filling_counts_ = false;
  }
  // Taken off the queue first: a send that raises is dropped rather than repeated.
  SendImmediate(immediate_out_);
  immediate_stamp_ = clock_.NowMs();
  immediate_in_flight_ = true;
  wait_ms_ = static_cast<int>(kImmediateLimitMs) + 1;
  return false;
}

// ---- the engine ----

void CommEngine::ApplyRequestedStep() {
  std::lock_guard<std::mutex> lock(step_request_mutex_);
  if (!step_requested_) return;
  step_requested_ = false;
  if (requested_step_ == kUpgradeStart) upgrade_end_.store(UpgradeEnd::kNone);
  if (requested_step_ == kUpgradeStart && image_staged_) {
    image_ = std::move(staged_image_);
    staged_image_.clear();
    image_staged_ = false;
  }
  no_image_shown_ = false;
  comm_step_.store(requested_step_);
}

void CommEngine::CommTask() {
  wait_ms_ = kWaitUntilWoken;
  const int before = comm_step_.load();
  ApplyRequestedStep();
  if (ServeImmediates()) RunStep(comm_step_.load());
  const int after = comm_step_.load();
  if (after != before && IsWaitingStep(after)) {
    // A request just went out: its waiting step, run once now, says when its limit comes,
    // so the thread sleeps until the answer instead of cycling once more to learn that.
    wait_ms_ = kWaitUntilWoken;
    RunStep(after);
    if (comm_step_.load() != after) wait_ms_ = 0;
  } else if (after != before) {
    wait_ms_ = 0;
  } else if (after == kIdle && (CommandPosted() || QueuedImmediates() > 0)) {
    wait_ms_ = 0;
  }
  // The display hears of a new capture once the engine waits, after the request that
  // follows the capture: waking the UI thread costs time that would otherwise come before
  // that send.
  if (notice_due_ && wait_ms_ != 0) {
    notice_due_ = false;
    outputs_.CapturePublished();
  }
}

void CommEngine::SetConfirmNextWrite() {
  {
    // Set just after its post: the 10H write still waiting in the slot is the one meant.
    std::lock_guard<std::mutex> lock(pending_mutex_);
    if (pending_.Posted && pending_.Step == kPosted10H) {
      pending_.Confirm = true;
      return;
    }
  }
  confirm_armed_.store(true);
}

bool CommEngine::WaveReady() const {
  std::lock_guard<std::mutex> lock(capture_mutex_);
  return published_.sequence != taken_sequence_;
}

const Capture& CommEngine::TakeCapture() {
  std::lock_guard<std::mutex> lock(capture_mutex_);
  notice_sent_ = false;
  if (published_.sequence != taken_sequence_) {
    std::swap(published_.ch1, shown_.ch1);
    std::swap(published_.ch2, shown_.ch2);
    shown_.sample_count = published_.sample_count;
    shown_.sample_rate_index = published_.sample_rate_index;
    shown_.sequence = published_.sequence;
    taken_sequence_ = published_.sequence;
  }
  return shown_;
}

// The filled buffers and the published ones change places: the capture waits whole, the
// engine goes on into buffers nobody reads. An undrawn capture is simply replaced.
void CommEngine::PublishCapture() {
  bool notice = false;
  {
    std::lock_guard<std::mutex> lock(capture_mutex_);
    std::swap(state_.Ch1Wave, published_.ch1);
    std::swap(state_.Ch2Wave, published_.ch2);
    published_.sample_count = filling_blocks_ * reg::kSamplesPerBlock;
    published_.sample_rate_index = filling_rate_index_;
    published_.sequence = published_count_.load() + 1;
    published_count_.store(published_.sequence);
    notice = !notice_sent_;
    notice_sent_ = true;
    // Still under capture_mutex_, so that no TakeCapture swaps the buffers away meanwhile.
    std::lock_guard<std::mutex> tap_lock(tap_mutex_);
    if (tap_) tap_(published_);
  }
  if (notice) notice_due_ = true;
}

void CommEngine::SetCaptureTap(CaptureTap tap) {
  std::lock_guard<std::mutex> lock(tap_mutex_);
  tap_ = std::move(tap);
}

bool CommEngine::MayStartReadout() const { return inputs_.AutoReadWave() && captures_left_ != 0; }

void CommEngine::RunStep(int step) {
  if (step == kIdle) {
    StepIdle();
  } else if (step >= kWaitDrawn && step <= kCaptureDone) {
    StepWave(step);
  } else if ((step >= kAskStatus && step <= kWaitStatus) || (step >= kAskRaw && step <= kWaitRaw)) {
    StepWave(step);
  } else if (step >= kLuaStart && step <= kLuaDone) {
    StepLua(step);
  } else if (step >= kPostedRead && step <= kPosted0FHWait) {
    StepPosted(step);
  } else if (step >= kUpgradeFirst && step <= kUpgradeLast) {
    StepUpgrade(step);
  } else if (step == kSearch) {
    builder_.Broadcast03H(kAllInstruments, reg::kIdentityBlock, reg::kIdentityBlockCount);
    Stamp();
    Goto(kSearchWait);
  } else if (step == kSearchWait) {
    // The replies of all instruments are decoded whenever they come; this only paces.
    if (TimedOut(kShortLimitMs)) Goto(kIdle);
  } else {
    Goto(kIdle);  // no such step
  }
}

void CommEngine::StepIdle() {
  // Nothing taken while the port is closed (the batch upgrade steps on then): a posted
  // command waits until it can be sent, as it does while the engine is busy.
  if (!link_.LinkOpen()) return;
  int posted_step = 0;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    if (pending_.Posted) {
      pending_.Posted = 0;
      posted_step = pending_.Step;
      taken_.Register = pending_.Register;
      taken_.Value = pending_.Value;
      taken_.Count = pending_.Count;
      taken_.Confirm = pending_.Confirm;
      const std::size_t words = std::min<std::size_t>(pending_.Count, kRequestDataWords);
      std::copy_n(pending_.Data.begin(), words, taken_.Data.begin());
      if (posted_step == kLuaStart) {
        if (program_.size() < kProgramCapacity) program_.resize(kProgramCapacity);
        std::memcpy(program_.data(), staged_program_.data(), staged_length_);
        ProgramLength = static_cast<std::int32_t>(staged_length_);
      }
    }
  }
  if (posted_step != 0) {
    const std::size_t words = std::min<std::size_t>(taken_.Count, kRequestDataWords);
    in_flight_.SetLastRequest(taken_.Register, taken_.Value, taken_.Count, taken_.Data.data(),
                              words);
    Goto(posted_step);
    return;
  }
  if (!inputs_.AutoReadWave()) return;
  if (MayStartReadout()) {
    Goto(kWaitDrawn);
    return;
  }
  // The captures of the last limit are taken: the readouts stay live at a calm pace.
  const std::uint32_t since = ElapsedMs(clock_.NowMs(), status_stamp_);
  if (since >= kStatusOnlyPeriodMs) {
    status_stamp_ = clock_.NowMs();
    Goto(kAskStatus);
  } else {
    wait_ms_ = static_cast<int>(kStatusOnlyPeriodMs - since);
  }
}

std::uint32_t CommEngine::CaptureBlocks() const {
  return std::min(inputs_.SampleCount(), reg::kMaxCaptureSamples) / reg::kSamplesPerBlock;
}

bool CommEngine::AbortIfPosted() {
  if (!CommandPosted()) return false;
  Goto(kIdle);
  return true;
}

void CommEngine::StepWave(int step) {
  switch (step) {
    case kWaitDrawn:
      // The next read-out starts at once: the display takes the newest capture when it
      // draws, so nothing waits for it here.
      if (AbortIfPosted()) return;
      Goto(kStartReadout);
      return;
    case kStartReadout:
      if (AbortIfPosted()) return;
      // Looked at again after the immediate sends just served: a stop sent meanwhile
      // ("停止采集" unticks auto refresh before its write) starts no read-out after it.
      if (!MayStartReadout()) {
        Goto(kIdle);
        return;
      }
      filling_counts_ = captures_left_ != kNoCaptureLimit;
      // A buffer handed back unsized by the last publish takes its whole size here, once:
      // a link that ends after one capture never fills a second pair.
      if (state_.Ch1Wave.size() < reg::kWaveBufferSamples) {
        state_.Ch1Wave.resize(reg::kWaveBufferSamples);
      }
      if (state_.Ch2Wave.size() < reg::kWaveBufferSamples) {
        state_.Ch2Wave.resize(reg::kWaveBufferSamples);
      }
      // The capture is drawn with the depth and rate it was taken with.
      filling_blocks_ = CaptureBlocks();
      filling_rate_index_ = inputs_.SampleRateIndex();
      builder_.Request06H(reg::kStartReadout, 1);
      Stamp();
      Goto(kWaitReadoutStarted);
      return;
    case kWaitReadoutStarted: {
      int next = step;
      if (Replied()) {
        WaveBlock = reg::kCh1WaveBlock;
        next = kAskCh1Block;
      }
      if (TimedOut(kReadoutStartLimitMs)) next = kIdle;
      Goto(next);
      return;
    }
    case kAskCh1Block:
    case kAskCh2Block:
      if (AbortIfPosted()) return;
      // Auto refresh switched off: the read-out ends here and nothing of it is shown.
      if (!inputs_.AutoReadWave()) {
        Goto(kIdle);
        return;
      }
      in_flight_.ClearWaveBlockStored();
      builder_.Request03H(WaveBlock, kWaveBlockCount);
      Stamp();
      Goto(step + 1);
      return;
    case kWaitCh1Block:
    case kWaitCh2Block: {
      const bool ch1 = step == kWaitCh1Block;
      const std::uint16_t base = ch1 ? reg::kCh1WaveBlock : reg::kCh2WaveBlock;
      int next = step;
      // Only a block the decoder stored in full counts: a stray echo or a short reply sets
      // ReplyOk too, and the engine then waits on for the block, up to its limit.
      if (Replied() && in_flight_.WaveBlockStored(WaveBlock)) {
        ++WaveBlock;
        if (WaveBlock < base + filling_blocks_) {
          next = step - 1;
        } else {
          next = ch1 ? kFirstCh2Block : kCaptureDone;
        }
      }
      if (TimedOut(ch1 ? kCh1BlockLimitMs : kShortLimitMs)) next = kIdle;
      Goto(next);
      return;
    }
    case kFirstCh2Block:
      WaveBlock = reg::kCh2WaveBlock;
      Goto(kAskCh2Block);
      return;
    case kCaptureDone:
      PublishCapture();
      if (filling_counts_ && captures_left_ > 0) --captures_left_;
      filling_counts_ = false;
      status_stamp_ = clock_.NowMs();
      Goto(kAskStatus);
      return;
    case kAskStatus:
    case kAskRaw:
      if (AbortIfPosted()) return;
      if (step == kAskStatus) {
        builder_.Request03H(reg::kStatusBlock, reg::kStatusBlockCount);
      } else {
        builder_.Request03H(reg::kRawReadings, reg::kRawReadingsCount);
      }
      Stamp();
      Goto(step + 1);
      return;
    case kWaitStatus:
    case kWaitRaw: {
      int next = step;
      if (Replied()) next = step == kWaitStatus ? kAskRaw : kIdle;
      if (TimedOut(kShortLimitMs)) next = kIdle;
      Goto(next);
      return;
    }
    default:
      Goto(kIdle);
  }
}

void CommEngine::StepLua(int step) {
  switch (step) {
    case kLuaStart:
      ProgramOffset = 0;
      Goto(kLuaSendBlock);
      return;
    case kLuaSendBlock: {
      const auto length = static_cast<std::uint32_t>(std::max(ProgramLength, 0));
      const std::uint32_t left = length > ProgramOffset ? length - ProgramOffset : 0;
      ProgramBlock = static_cast<std::uint16_t>(
          length <= kLuaBlockBytes ? length : std::min(kLuaBlockBytes, left));
      builder_.Request64H(length, ProgramOffset, ProgramBlock, program_.data() + ProgramOffset);
      Stamp();
      Goto(kLuaWaitBlock);
      return;
    }
    case kLuaWaitBlock: {
      int next = step;
      if (Replied()) {
        ProgramOffset += ProgramBlock;
        next = ProgramOffset < static_cast<std::uint32_t>(std::max(ProgramLength, 0))
                   ? kLuaSendBlock
                   : kLuaDone;
      }
      if (TimedOut(kLuaBlockLimitMs)) {
        outputs_.AddLuaLine(Tr("通信超时，下载失败"));
        next = kIdle;
      }
      Goto(next);
      return;
    }
    case kLuaDone:
      outputs_.AddLuaLine(kLuaDownloadDone);
      Goto(kIdle);
      return;
    default:
      Goto(kIdle);
  }
}

// Posted commands send the engine's own copy of what was taken: an immediate send between
// the take and the send replaces LastRequest.
void CommEngine::StepPosted(int step) {
  switch (step) {
    case kPostedRead:
      builder_.Request03H(taken_.Register, taken_.Count);
      break;
    case kPosted06H:
      builder_.Request06H(taken_.Register, taken_.Value);
      break;
    case kPosted10H:
      builder_.Request10H(taken_.Register, taken_.Count, taken_.Data.data());
      break;
    case kPosted0FH:
      builder_.Request0FH(taken_.Register, taken_.Count, taken_.Data.data());
      break;
    case kPostedReadWait:
    case kPosted06HWait:
    case kPosted10HWait:
    case kPosted0FHWait: {
      int next = step;
      bool confirm = false;
      if (Replied()) {
        next = kIdle;
        confirm = step == kPosted10HWait && taken_.Confirm;
      }
      if (TimedOut(kPostedLimitMs)) {
        next = kIdle;
        confirm = false;
      }
      if (next == kIdle) taken_.Confirm = false;  // never carried over to a later write
      if (confirm) {
        outputs_.AddLuaLine(Tr("写寄存器成功"));
        outputs_.WriteConfirmed();
      }
      Goto(next);
      return;
    }
    default:
      Goto(kIdle);
      return;
  }
  Stamp();
  Goto(step + 1);
}

// A limit is over when more than limit_ms have passed since the stamp, or at once when the
// instrument answered with an exception. Each check notes when the limit would run out, so
// the engine thread can sleep until then.
bool CommEngine::Expired(std::uint32_t stamp, std::uint32_t limit_ms) {
  const std::uint32_t elapsed = ElapsedMs(clock_.NowMs(), stamp);
  // Every waiting step checks its limit, so this is where an exchange is seen to end.
  Exchange ended = Exchange::kNone;
  if (in_flight_.ReplyFailed()) {
    ended = Exchange::kRefused;
  } else if (Replied()) {
    ended = Exchange::kAnswered;
  } else if (elapsed > limit_ms) {
    ended = Exchange::kUnanswered;
  }
  // Told only when it changes: the status line needs no tick of its own.
  if (ended != Exchange::kNone && last_exchange_.exchange(ended) != ended) {
    outputs_.LastExchangeChanged();
  }
  if (ended == Exchange::kRefused) outputs_.ExchangeRefused(in_flight_.ExceptionCode());
  if (elapsed > limit_ms || in_flight_.ReplyFailed()) return true;
  const int left = static_cast<int>(limit_ms - elapsed) + 1;
  if (wait_ms_ < 0 || left < wait_ms_) wait_ms_ = left;
  return false;
}

bool CommEngine::TimedOut(std::uint32_t limit_ms) { return Expired(stamp_, limit_ms); }

void CommEngine::Stamp() { stamp_ = clock_.NowMs(); }

}  // namespace velmax
