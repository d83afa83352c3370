// SPDX-License-Identifier: GPL-3.0-or-later
// The main window is created before TFormTcp, which owns the link and its command engine, yet
// the main window's start-up already posts (the range writes). The relay stands in until the
// engine exists: it keeps the last post (one slot, last post wins, exactly like the engine's
// own PendingCommand), hands it over when bound, and from then on forwards every call.
// Immediate sends before binding are dropped: there is no link yet for them to go out on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "link/engine_commands.h"

namespace velmax {

class EngineCommandsRelay : public EngineCommands {
 public:
  // Replays what was posted before and forwards from now on. Call on the UI thread.
  void Bind(EngineCommands& target);
  bool Bound() const { return target_ != nullptr; }

  void PostRead03H(std::uint16_t reg, std::uint16_t count) override;
  void PostWrite06H(std::uint16_t reg, std::uint16_t value) override;
  void PostWrite10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words) override;
  void PostWrite0FH(std::uint16_t first_coil, std::uint16_t count,
                    const std::uint8_t* bytes) override;
  void PostLuaDownload(const std::uint8_t* program, std::uint32_t length) override;
  void PostDeviceSearch() override;
  bool CommandPosted() const override;

  void Immediate06H(std::uint16_t reg, std::uint16_t value) override;
  void Immediate10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words) override;
  void ImmediateBroadcast10H(const MacAddress& mac, std::uint16_t reg, std::uint16_t count,
                             const std::uint16_t* words) override;
  void Immediate65H(const std::uint8_t* text, std::uint32_t length) override;

  void RequestCommStep(int step) override;
  int CommStep() const override;
  bool WaveReady() const override;
  const Capture& ReadyCapture() const override;
  void ClearWaveReady() override;
  void SetConfirmNextWrite() override;
  void SetUpgradeImage(std::vector<std::uint8_t> image) override;

 private:
  EngineCommands* target_ = nullptr;
  // Before binding: the one pending post, as a call to make on the engine.
  std::function<void(EngineCommands&)> pending_post_;
  std::function<void(EngineCommands&)> pending_step_;
  bool pending_confirm_ = false;
  std::function<void(EngineCommands&)> pending_image_;
};

}  // namespace velmax
