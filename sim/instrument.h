// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual instrument as slave 1: its registers, coils and functions, answering each
// request frame with the reply frame the host expects. No I/O here: the program carries the
// frames, the printed lines and the received firmware image.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/analog_model.h"
#include "sim/calendar.h"
#include "sim/fault_plan.h"
#include "sim/firmware_receiver.h"
#include "sim/lua_host.h"
#include "sim/program_assembler.h"
#include "sim/sim_clock.h"

namespace norvane {

using Mac = std::array<std::uint8_t, 6>;

class ImageSink {
 public:
  virtual ~ImageSink() = default;
  virtual void ImageReceived(const std::vector<std::uint8_t>& image) = 0;
};

// What the instrument keeps over a power cycle: its calibration block and the network
// settings written to 0xFF0B-0xFF14.
struct PersistentState {
  CalibBlock calib{};
  std::array<std::uint16_t, 10> network{};
};

// How the instrument acknowledges its own functions (15H, 64H, 65H) and the multiple writes
// (0FH, 10H): the short form, the request's header with a CRC of its own (15H: its first ten
// bytes; the others have no header apart from their short form), or the whole request
// repeated. Every one passes the CRC, so the host takes each.
enum class AckShape { kShort, kHeader, kEcho };

struct InstrumentConfig {
  Mac mac{0x02, 0x4E, 0x56, 0x00, 0x00, 0x01};
  AckShape ack = AckShape::kShort;
  std::uint16_t hardware_version = 0x0100;
  std::uint16_t software_version = 0x0105;
  // After the reset that follows a finished upgrade (or, when no reset comes, a moment after
  // the end of the transfer, as the operator pulls the cable) the instrument leaves the serial
  // link and comes back as the next instrument: the identity below. Instruments alternate
  // between the two identities, one replug after another.
  bool replug_after_upgrade = false;
  Mac next_mac{0x02, 0x4E, 0x56, 0x00, 0x00, 0x02};
  std::uint16_t next_software_version = 0x0105;
  std::array<std::uint8_t, 4> bound_address{127, 0, 0, 1};
  std::uint16_t port = 30010;
  CivilTime start_time{2025, 1, 1, 0, 0, 0};
  std::uint64_t noise_seed = 1;
  LuaLimits lua;
  CircuitUnderTest dut;  // between the DAC output and CH2
};

class Instrument {
 public:
  Instrument(const InstrumentConfig& config, const SimClock& clock, PrintSink* print,
             ImageSink* image);

  // One request frame (slave address first, CRC last). Returns the reply, empty when the
  // instrument stays silent (a damaged frame, another slave address).
  std::vector<std::uint8_t> HandleFrame(const std::uint8_t* frame, std::size_t n);
  // One UDP datagram: a plain frame, or a frame behind a 6-byte MAC that must be this
  // instrument's or all FF; the reply to the latter carries this instrument's MAC in front.
  std::vector<std::uint8_t> HandleDatagram(const std::uint8_t* bytes, std::size_t n);
  // Lua work that a request queued: runs after its acknowledgement has gone out, so a long
  // script never delays the reply.
  void RunPendingWork();
  bool HasPendingWork() const { return !pending_text_.empty() || program_ready_; }

  const Mac& MacAddress() const { return config_.mac; }
  std::uint16_t SoftwareVersion() const { return config_.software_version; }
  std::uint16_t Coils() const { return coils_; }
  bool InBootLoader() const { return firmware_.InBootLoader(); }
  std::uint32_t Resets() const { return resets_; }
  std::uint32_t Captures() const { return captures_; }  // captures taken since start
  // The samples of the last capture (kMaxCaptureSamples each, zeros beyond its depth).
  const std::vector<float>& Wave(int channel) const { return channel == 0 ? ch1_ : ch2_; }

  // Time after the end of a transfer at which the cable is pulled when no reset comes (batch
  // mode sends none), once the host has asked whether the cable is still in (0xFF86): the
  // operator pulls it when the host says so, never before the host has taken the end.
  static constexpr std::uint64_t kPullAfterTransferMs = 300;
  // The instrument wants to leave the serial link now (see replug_after_upgrade).
  bool UnplugDue() const;
  // Milliseconds until UnplugDue may become true by time alone; -1 when not waiting for it.
  int MsUntilUnplug() const;
  // The serial link is back with the next instrument, which starts in its boot loader.
  void Replugged();

  PersistentState Persistent() const;
  void RestorePersistent(const PersistentState& state);
  // Counts the writes that may have changed Persistent(), so the program knows when to save.
  std::uint64_t PersistentRevision() const { return persistent_revision_; }

 private:
  std::vector<std::uint8_t> ReadHolding(const std::uint8_t* f, std::size_t n);
  std::vector<std::uint8_t> WriteSingle(const std::uint8_t* f, std::size_t n);
  std::vector<std::uint8_t> WriteMultiple(const std::uint8_t* f, std::size_t n);
  std::vector<std::uint8_t> WriteCoils(const std::uint8_t* f, std::size_t n);
  // The acknowledgement of request `f` in the configured shape; `header` bytes of the
  // request make the header form (0: the short form stands for it).
  std::vector<std::uint8_t> Acknowledge(const std::uint8_t* f, std::size_t n,
                                        std::vector<std::uint8_t> short_form,
                                        std::size_t header = 0) const;
  std::vector<std::uint8_t> LuaProgramBlock(const std::uint8_t* f, std::size_t n);
  std::vector<std::uint8_t> LuaCommand(const std::uint8_t* f, std::size_t n);
  std::vector<std::uint8_t> FirmwareBlock(const std::uint8_t* f, std::size_t n);

  bool Readable(std::uint16_t reg) const;
  bool Writable(std::uint16_t reg) const;
  std::uint16_t Read(std::uint16_t reg) const;
  // Applies written registers [first, first + count) to the instrument's behaviour; returns
  // an exception code, 0 when accepted.
  std::uint8_t Apply(std::uint16_t first, std::uint16_t count, const std::uint16_t* values);
  void RefreshLiveRegisters();
  void SoftReset();
  OutputState Outputs() const;
  AcquisitionState Acquisition() const;
  double NowSeconds() const;

  InstrumentConfig config_;
  const SimClock& clock_;
  ImageSink* image_sink_;
  LuaHost lua_;
  ProgramAssembler assembler_;
  FirmwareReceiver firmware_;
  RealTimeClock rtc_;
  SeededRandom noise_;

  std::vector<std::uint16_t> holding_;  // plain holding registers, indexed by address
  CalibBlock calib_;
  std::array<std::uint16_t, 10> network_{};  // 0xFF0B-0xFF14 as last written
  std::uint16_t coils_ = 0;
  DacMode dac_mode_ = DacMode::kDcVoltage;
  bool dac_by_code_ = false;   // the DAC follows 0x0080 / 0x0082 rather than 0x0081 / 0x0083
  bool tvcc_by_code_ = false;  // TVCC follows 0x0084 rather than 0x0085
  std::uint64_t persistent_revision_ = 0;
  std::vector<float> ch1_, ch2_;
  std::uint32_t resets_ = 0;
  bool upgraded_ = false;  // an image was taken since the last replug
  bool reset_after_upgrade_ = false;
  std::uint64_t transfer_end_ms_ = 0;
  bool probed_after_end_ = false;       // the host's presence probe came after the transfer's end
  std::uint16_t upgraded_version_ = 0;  // what a reset after a finished upgrade reports
  std::uint32_t captures_ = 0;
  bool single_taken_ = false;  // a single-trigger capture was taken since the last run start
  std::string pending_text_;
  bool program_ready_ = false;
};

}  // namespace norvane
