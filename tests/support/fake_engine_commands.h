// SPDX-License-Identifier: GPL-3.0-or-later
// An EngineCommands that records every call instead of talking to an instrument. Posts fill a
// one-slot pending command like the engine's (last post wins) and are also kept in order.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "link/engine_commands.h"

namespace velmax::testing {

struct RecordedCommand {
  enum class Kind {
    kRead03H,
    kWrite06H,
    kWrite10H,
    kWrite0FH,
    kLuaDownload,
    kDeviceSearch,
    kImmediate06H,
    kImmediate10H,
    kImmediateBroadcast10H,
    kImmediate65H,
  };
  Kind kind;
  std::uint16_t reg = 0;
  std::uint16_t value = 0;  // 06H value, or the count of a multi-word command
  std::vector<std::uint16_t> words;
  std::vector<std::uint8_t> bytes;  // coil bytes, program or command text

  bool operator==(const RecordedCommand& o) const {
    return kind == o.kind && reg == o.reg && value == o.value && words == o.words &&
           bytes == o.bytes;
  }
};

inline RecordedCommand Write06H(std::uint16_t reg, std::uint16_t value) {
  return {RecordedCommand::Kind::kWrite06H, reg, value, {}, {}};
}

class FakeEngineCommands : public EngineCommands {
 public:
  using Kind = RecordedCommand::Kind;

  void PostRead03H(std::uint16_t reg, std::uint16_t count) override {
    Post({Kind::kRead03H, reg, count, {}, {}});
  }
  void PostWrite06H(std::uint16_t reg, std::uint16_t value) override {
    Post({Kind::kWrite06H, reg, value, {}, {}});
  }
  void PostWrite10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words) override {
    Post({Kind::kWrite10H, reg, count, {words, words + count}, {}});
  }
  void PostWrite0FH(std::uint16_t first_coil, std::uint16_t count,
                    const std::uint8_t* bytes) override {
    Post({Kind::kWrite0FH, first_coil, count, {}, {bytes, bytes + (count + 7) / 8}});
  }
  void PostLuaDownload(const std::uint8_t* program, std::uint32_t length) override {
    Post({Kind::kLuaDownload, 0, 0, {}, {program, program + length}});
  }
  void PostDeviceSearch() override { Post({Kind::kDeviceSearch, 0, 0, {}, {}}); }
  bool CommandPosted() const override { return pending.has_value(); }

  void Immediate06H(std::uint16_t reg, std::uint16_t value) override {
    immediate.push_back({Kind::kImmediate06H, reg, value, {}, {}});
  }
  void Immediate10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words) override {
    immediate.push_back({Kind::kImmediate10H, reg, count, {words, words + count}, {}});
  }
  void ImmediateBroadcast10H(const MacAddress& mac, std::uint16_t reg, std::uint16_t count,
                             const std::uint16_t* words) override {
    RecordedCommand c{Kind::kImmediateBroadcast10H, reg, count, {words, words + count}, {}};
    c.bytes.assign(std::begin(mac), std::end(mac));
    immediate.push_back(c);
  }
  void Immediate65H(const std::uint8_t* text, std::uint32_t length) override {
    immediate.push_back({Kind::kImmediate65H, 0, 0, {}, {text, text + length}});
  }

  void RequestCommStep(int step) override { requested_steps.push_back(step); }
  int CommStep() const override { return comm_step; }
  bool WaveReady() const override { return wave_ready; }
  const Capture& TakeCapture() override {
    wave_ready = false;
    ++takes;
    return capture;
  }
  std::uint64_t CapturesPublished() const override { return published; }
  void LimitCaptures(int captures) override { capture_limits.push_back(captures); }
  void SetConfirmNextWrite() override { confirm_next_write = true; }
  void PostConfirmedWrite10H(std::uint16_t reg, std::uint16_t count,
                             const std::uint16_t* words) override {
    confirm_next_write = true;
    PostWrite10H(reg, count, words);
  }
  void SetCaptureTap(CaptureTap tap) override { capture_tap = std::move(tap); }
  Exchange LastExchange() const override { return last_exchange; }
  Capture capture;         // what TakeCapture hands over
  CaptureTap capture_tap;  // the capture tap installed, called by the test as the engine would
  Exchange last_exchange = Exchange::kNone;
  int takes = 0;
  std::uint64_t published = 0;
  std::vector<int> capture_limits;  // every LimitCaptures, in order
  void SetUpgradeImage(std::vector<std::uint8_t> image) override {
    upgrade_image = std::move(image);
  }

  // The engine taking the pending command.
  void TakePending() { pending.reset(); }

  std::optional<RecordedCommand> pending;  // the one slot
  std::vector<RecordedCommand> posts;      // every post, in order
  std::vector<RecordedCommand> immediate;  // every immediate send, in order
  std::vector<int> requested_steps;
  int comm_step = 0;
  bool wave_ready = false;
  bool confirm_next_write = false;
  std::vector<std::uint8_t> upgrade_image;

 private:
  void Post(const RecordedCommand& c) {
    pending = c;
    posts.push_back(c);
  }
};

}  // namespace velmax::testing
