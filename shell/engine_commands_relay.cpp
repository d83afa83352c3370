// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/engine_commands_relay.h"

#include <memory>
#include <utility>

namespace velmax {

// Passes calls on to an engine that may be bound later than its callers start. Until Bind, one
// post, one step, one image and the confirm flag are kept, a newer call replacing the older of its
// kind; Bind replays them, and from then on calls go straight to the target. The Immediate calls
// are not kept: before Bind they do nothing. Only a pointer to the target is held, so it must
// outlive its use here.
void EngineCommandsRelay::Bind(EngineCommands& target) {
  target_ = &target;
  // Image and confirm flag go first, so both are set when the post and the step reach the target,
  // whatever order the calls came in.
  if (pending_image_) pending_image_(target);
  if (pending_confirm_) target.SetConfirmNextWrite();
  if (pending_post_) pending_post_(target);
  if (pending_step_) pending_step_(target);
  // Emptied so that another Bind replays nothing twice; this also frees the copied buffers.
  pending_post_ = nullptr;
  pending_step_ = nullptr;
  pending_image_ = nullptr;
  pending_confirm_ = false;
}

void EngineCommandsRelay::PostRead03H(std::uint16_t reg, std::uint16_t count) {
  if (target_) return target_->PostRead03H(reg, count);
  // All Post calls share this one slot: a read followed by a write before Bind replays only the
  // write.
  pending_post_ = [=](EngineCommands& e) { e.PostRead03H(reg, count); };
}

void EngineCommandsRelay::PostWrite06H(std::uint16_t reg, std::uint16_t value) {
  if (target_) return target_->PostWrite06H(reg, value);
  pending_post_ = [=](EngineCommands& e) { e.PostWrite06H(reg, value); };
}

void EngineCommandsRelay::PostWrite10H(std::uint16_t reg, std::uint16_t count,
                                       const std::uint16_t* words) {
  if (target_) return target_->PostWrite10H(reg, count, words);
  // The caller's buffer may be gone by the time Bind runs, so the lambda owns a copy of the count
  // words.
  std::vector<std::uint16_t> copy(words, words + count);
  pending_post_ = [=](EngineCommands& e) { e.PostWrite10H(reg, count, copy.data()); };
}

void EngineCommandsRelay::PostWrite0FH(std::uint16_t first_coil, std::uint16_t count,
                                       const std::uint8_t* bytes) {
  if (target_) return target_->PostWrite0FH(first_coil, count, bytes);
  // Coils are packed eight to a byte, rounded up: 10 coils take (10 + 7) / 8 = 2 bytes.
  std::vector<std::uint8_t> copy(bytes, bytes + (count + 7) / 8);
  pending_post_ = [=](EngineCommands& e) { e.PostWrite0FH(first_coil, count, copy.data()); };
}

void EngineCommandsRelay::PostLuaDownload(const std::uint8_t* program, std::uint32_t length) {
  if (target_) return target_->PostLuaDownload(program, length);
  std::vector<std::uint8_t> copy(program, program + length);
  pending_post_ = [=](EngineCommands& e) { e.PostLuaDownload(copy.data(), length); };
}

void EngineCommandsRelay::PostDeviceSearch() {
  if (target_) return target_->PostDeviceSearch();
  pending_post_ = [](EngineCommands& e) { e.PostDeviceSearch(); };
}

bool EngineCommandsRelay::CommandPosted() const {
  // A post still waiting for Bind counts as posted, so callers get a meaningful answer before
  // there is an engine.
  return target_ ? target_->CommandPosted() : static_cast<bool>(pending_post_);
}

void EngineCommandsRelay::Immediate06H(std::uint16_t reg, std::uint16_t value) {
  if (target_) target_->Immediate06H(reg, value);
}

void EngineCommandsRelay::Immediate10H(std::uint16_t reg, std::uint16_t count,
                                       const std::uint16_t* words) {
  if (target_) target_->Immediate10H(reg, count, words);
}

void EngineCommandsRelay::ImmediateBroadcast10H(const MacAddress& mac, std::uint16_t reg,
                                                std::uint16_t count, const std::uint16_t* words) {
  if (target_) target_->ImmediateBroadcast10H(mac, reg, count, words);
}

void EngineCommandsRelay::Immediate65H(const std::uint8_t* text, std::uint32_t length) {
  if (target_) target_->Immediate65H(text, length);
}

void EngineCommandsRelay::RequestCommStep(int step) {
  if (target_) return target_->RequestCommStep(step);
  // Kept apart from the posts, so neither replaces the other, and replayed after them.
  pending_step_ = [=](EngineCommands& e) { e.RequestCommStep(step); };
}

int EngineCommandsRelay::CommStep() const { return target_ ? target_->CommStep() : 0; }

bool EngineCommandsRelay::WaveReady() const { return target_ && target_->WaveReady(); }

// Read only while WaveReady() is true, which needs a bound engine.
const Capture& EngineCommandsRelay::ReadyCapture() const { return target_->ReadyCapture(); }

void EngineCommandsRelay::ClearWaveReady() {
  if (target_) target_->ClearWaveReady();
}

void EngineCommandsRelay::SetConfirmNextWrite() {
  if (target_) return target_->SetConfirmNextWrite();
  pending_confirm_ = true;
}

void EngineCommandsRelay::SetUpgradeImage(std::vector<std::uint8_t> image) {
  if (target_) return target_->SetUpgradeImage(std::move(image));
  // The lambda's captures are const, but through the shared pointer it can still move the image
  // out instead of copying it. That leaves the vector empty, so it may run only once; Bind clears
  // the slot after the call.
  auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(image));
  pending_image_ = [shared](EngineCommands& e) { e.SetUpgradeImage(std::move(*shared)); };
}

}  // namespace velmax
