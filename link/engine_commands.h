// SPDX-License-Identifier: GPL-3.0-or-later
// What the UI asks of the command engine. All calls are made on the UI thread and return at
// once; nothing here waits for the instrument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/capture.h"
#include "link/request_builder.h"

namespace velmax {

// Raised on the caller's thread when EditQzIPAddr or EditScanPort holds no usable address or
// port and a frame would go out over UDP.
class LinkAddressError : public std::runtime_error {
 public:
  enum class Box { kAddress, kPort, kBroadcast };
  LinkAddressError(Box box, const std::string& text, const std::string& what)
      : std::runtime_error(what), box_(box), text_(text) {}
  explicit LinkAddressError(const std::string& what)
      : LinkAddressError(Box::kAddress, std::string(), what) {}
  Box WhichBox() const { return box_; }
  const std::string& Text() const { return text_; }  // the unusable text

 private:
  Box box_;
  std::string text_;
};

constexpr int kNoCaptureLimit = -1;
constexpr std::uint32_t kStatusOnlyPeriodMs = 100;

class EngineCommands {
 public:
  virtual ~EngineCommands() = default;

  // Posted commands: one slot, last post wins.
  virtual void PostRead03H(std::uint16_t reg, std::uint16_t count) = 0;
  virtual void PostWrite06H(std::uint16_t reg, std::uint16_t value) = 0;
  virtual void PostWrite10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words) = 0;
  // bytes holds (count + 7) / 8 coil bytes.
  virtual void PostWrite0FH(std::uint16_t first_coil, std::uint16_t count,
                            const std::uint8_t* bytes) = 0;
  // Copies the program into the transfer buffer (at most 1,048,576 bytes) and posts step 300.
  virtual void PostLuaDownload(const std::uint8_t* program, std::uint32_t length) = 0;
  // Posts step 4000 (MAC-prefixed identity broadcast).
  virtual void PostDeviceSearch() = 0;
  virtual bool CommandPosted() const = 0;  // PendingCommand.Posted

  // Immediate sends: they go out through the engine between two exchanges, with the frames of
  // the builders unchanged, and the engine waits for their answer before its next exchange.
  // A send that cannot go out now (USB selected, port closed) is dropped; an unusable address
  // or port text raises LinkAddressError here.
  virtual void Immediate06H(std::uint16_t reg, std::uint16_t value) = 0;
  virtual void Immediate10H(std::uint16_t reg, std::uint16_t count, const std::uint16_t* words) = 0;
  virtual void ImmediateBroadcast10H(const MacAddress& mac, std::uint16_t reg, std::uint16_t count,
                                     const std::uint16_t* words) = 0;
  virtual void Immediate65H(const std::uint8_t* text, std::uint32_t length) = 0;
  // Immediate sends queued and not yet gone out.
  virtual std::size_t QueuedImmediates() const { return 0; }
  // An immediate send gone out whose answer has not come yet (nor its time run out): with
  // none queued and none awaiting, the instrument has had every one.
  virtual bool ImmediateAwaitingAnswer() const { return false; }

  // The two direct writes of CommStep ("3.开始下载" 2000, "终止升级" 0), applied between steps.
  virtual void RequestCommStep(int step) = 0;
  virtual int CommStep() const = 0;

  // Finished captures are published as they come; the engine never waits for the display.
  // WaveReady: a capture newer than the one last taken waits. TakeCapture (UI thread) makes
  // the newest one the display's own and returns it: it stays whole until the next
  // TakeCapture, whatever the engine reads meanwhile; those published in between are skipped.
  virtual bool WaveReady() const = 0;
  virtual const Capture& TakeCapture() = 0;
  // How many captures have been published since the start, for the acquisition rate.
  virtual std::uint64_t CapturesPublished() const { return 0; }
  // Every finished capture as it is published, drawn or not, called on the engine thread
  // while the capture is whole. The tap must return at once (copy, never wait on a disk or
  // a lock held long): it runs inside the engine's cycle. An empty tap removes it; once
  // SetCaptureTap returns, the tap replaced is no longer running nor called again.
  using CaptureTap = std::function<void(const Capture&)>;
  virtual void SetCaptureTap(CaptureTap tap) { static_cast<void>(tap); }
  // From the read-out after the immediate sends queued so far on (the acquisition block of
  // a start), at most `captures` captures are read out; kNoCaptureLimit lifts the limit. Once
  // they are used up and auto refresh stays on, only the status poll goes on, every
  // kStatusOnlyPeriodMs. The window sets no limit: it reads on while auto refresh is ticked,
  // whatever the trigger mode; tools and tests that want a known number of captures do.
  virtual void LimitCaptures(int captures) { static_cast<void>(captures); }
  // The next posted 10H write prints "写寄存器成功" in the Lua console when it is
  // acknowledged; a later write never does, nor the same one when it times out.
  virtual void SetConfirmNextWrite() = 0;
  // A 10H write that prints "写寄存器成功" when it is acknowledged, posted with its
  // confirmation in one step: a write it replaces in the slot, or that replaces it, never
  // takes the confirmation from it.
  virtual void PostConfirmedWrite10H(std::uint16_t reg, std::uint16_t count,
                                     const std::uint16_t* words) = 0;
  // The firmware image of the upgrade (at most 2,097,152 bytes); an empty image is Z = 0.
  virtual void SetUpgradeImage(std::vector<std::uint8_t> image) = 0;

  // How the last exchange the engine waited for ended, for the status bar.
  // kRefused: the instrument answered with an exception (it heard and said no).
  enum class Exchange { kNone, kAnswered, kUnanswered, kRefused };
  virtual Exchange LastExchange() const { return Exchange::kNone; }

  // How the last firmware upgrade ended, recorded by the engine when it ends: a caller that
  // looks now and then (the command line between two cycles) learns it however fast the
  // engine moved on. kNone while none has ended since the last start (step 2000 requested).
  enum class UpgradeEnd { kNone, kSucceeded, kFailed };
  virtual UpgradeEnd LastUpgradeEnd() const { return UpgradeEnd::kNone; }
};

}  // namespace velmax
