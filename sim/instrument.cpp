// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/instrument.h"

#include <algorithm>

#include "sim/registers.h"
#include "sim/wire_format.h"

namespace norvane {
namespace {

// Answers Modbus-style frames as the instrument does: a frame with the right address and CRC goes
// to the handler of its function code, and the handler returns a reply or an exception. Register
// writes meet in Apply, which checks and stores the words and then carries out their effects on
// outputs, captures, calibration and firmware transfer. On a read, clock and identity words are
// composed on the spot and the live measurements are refreshed first. Lua text is queued by its
// handlers and runs in RunPendingWork. After an upgrade, UnplugDue, MsUntilUnplug and Replugged
// play the exchange of one instrument for the next.
constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalAddress = 0x02;
constexpr std::uint8_t kIllegalValue = 0x03;
// 1024 registers are 512 float samples, or two wave blocks; the limit is far above the 125
// registers of standard Modbus.
constexpr std::uint16_t kMaxReadCount = 1024;
constexpr std::size_t kFirmwareHeaderBytes = 10;  // 01 15, length, 06 00 01, record, valid
constexpr std::uint16_t kDioWords = 4;
constexpr std::uint16_t kReadingsFirst = regs::kStatusBlock + kDioWords;  // 0x000C
constexpr std::uint16_t kRunWord = regs::kGeneratorBlock + 9;             // 0x0109
constexpr std::uint16_t kNetworkLast = regs::kNetworkSettings + regs::kNetworkSettingsCount - 1;
constexpr std::uint16_t kIdentityLast = regs::kIdentityBlock + regs::kIdentityBlockCount - 1;
constexpr std::uint16_t kCalibLast = regs::kCalibBlock + regs::kCalibBlockCount - 1;
constexpr std::uint16_t kClockLast = regs::kClock + regs::kClockCount - 1;
constexpr std::uint16_t kDescriptionLast =
    regs::kImageDescription + regs::kImageDescriptionCount - 1;
constexpr std::uint16_t kStatusLast = regs::kStatusBlock + regs::kStatusBlockCount - 1;
constexpr std::uint16_t kRawLast = regs::kRawReadings + regs::kRawReadingsCount - 1;

// Both ends belong to the span, so a single register has first equal to last.
struct Span {
  std::uint16_t first, last;
};

// Holding registers kept as plain values; their meaning is applied when they are written.
constexpr Span kPlainRegisters[] = {
    {regs::kDacVoltCode, regs::kTvccMv},
    {regs::kGeneratorBlock, kRunWord},
    {regs::kDioSetting0, regs::kDioSetting0 + regs::kDioLineCount - 1},
    {regs::kAcquisitionBlock, regs::kAcquisitionRun},
    {regs::kCurrentRange, regs::kCurrentRange},
    {regs::kStartReadout, regs::kStartReadout},
    {regs::kCalibSwitch, regs::kCalibSwitch},
    {regs::kReset, regs::kReset},
    {regs::kPresence, regs::kPresence},
    {regs::kImageDescription, regs::kTransferEnd},
};

bool In(std::uint16_t r, std::uint16_t first, std::uint16_t last) {
  return r >= first && r <= last;
}

// Plain registers live in holding_. Readable and Writable build on this test, and Apply uses it to
// decide what to store there.
bool Plain(std::uint16_t r) {
  for (const Span& span : kPlainRegisters) {
    if (In(r, span.first, span.last)) return true;
  }
  return false;
}

// Takes a frame without its CRC. The two bytes are added first because AppendCrc16 gets a bare
// pointer and cannot grow the vector.
std::vector<std::uint8_t> Finish(std::vector<std::uint8_t> frame) {
  const std::size_t n = frame.size();
  frame.resize(n + 2);
  AppendCrc16(frame.data(), 0, n);
  return frame;
}

// The reply repeats the function code with the exception bit set: a refused read (0x03) comes back
// as 0x83 followed by the code.
std::vector<std::uint8_t> Exception(std::uint8_t function, std::uint8_t code) {
  return Finish(
      {regs::kSlaveAddress, static_cast<std::uint8_t>(function | regs::kExceptionBit), code});
}

// The high half goes into the lower register: the bits 0x3F800000 become 0x3F80 at `at` and 0x0000
// at `at` + 1.
void PutFloatWords(std::vector<std::uint16_t>* regs, std::uint16_t at, float value) {
  const std::uint32_t bits = FloatWord(value);
  (*regs)[at] = static_cast<std::uint16_t>(bits >> 16);
  (*regs)[at + 1] = static_cast<std::uint16_t>(bits);
}

bool IsWaveBlock(std::uint16_t r) {
  return In(r, regs::kCh1WaveBlock, regs::kCh1WaveBlock + regs::kWaveBlockSpan - 1) ||
         In(r, regs::kCh2WaveBlock, regs::kCh2WaveBlock + regs::kWaveBlockSpan - 1);
}

}  // namespace

Instrument::Instrument(const InstrumentConfig& config, const SimClock& clock, PrintSink* print,
                       ImageSink* image)
    : config_(config),
      clock_(clock),
      image_sink_(image),
      lua_(print, config.lua),
      rtc_(clock, config.start_time),
      noise_(config.noise_seed),
      holding_(65536, 0),
      calib_(TheoreticalCalibration()),
      ch1_(kMaxCaptureSamples, 0.0f),
      ch2_(kMaxCaptureSamples, 0.0f) {
  // Outputs() and Acquisition() build their structs from registers, so power-up values must be set
  // here. The acquisition words repeat the defaults of AcquisitionState; registers not listed
  // start at 0.
  holding_[regs::kTvccMv] = 3300;
  // Word 6 of the generator block is the duty that Outputs() reads.
  holding_[regs::kGeneratorBlock + 6] = 50;
  holding_[regs::kCh1Coupling] = 1;
  holding_[regs::kCh2Coupling] = 1;
  holding_[regs::kSampleRate] = 12;
  holding_[regs::kTriggerLevel] = 32767;
  holding_[regs::kTriggerPosition] = 50;
  holding_[regs::kChannelEnable] = 3;
  holding_[regs::kAcquisitionRun] = 1;  // acquiring from power-up
  holding_[regs::kPresence] = 1;
  const auto& a = config_.bound_address;
  const bool loopback = a[0] == 127;
  const std::uint16_t defaults[10] = {static_cast<std::uint16_t>(a[0] << 8 | a[1]),
                                      static_cast<std::uint16_t>(a[2] << 8 | a[3]),
                                      static_cast<std::uint16_t>(loopback ? 0xFF00 : 0xFFFF),
                                      static_cast<std::uint16_t>(loopback ? 0x0000 : 0xFF00),
                                      0,
                                      0,
                                      config_.port,
                                      0,
                                      0,
                                      0};
  std::copy(defaults, defaults + 10, network_.begin());
}

double Instrument::NowSeconds() const { return static_cast<double>(clock_.NowMs()) / 1000.0; }

// Builds the output state afresh from the registers and the calibration, so a changed calibration
// point moves a set-point output at the next reading or capture without a new write.
OutputState Instrument::Outputs() const {
  OutputState out;
  out.mode = dac_mode_;
  // A raw code drives its output as it is; a set-point becomes a code by the calibration.
  if (dac_mode_ == DacMode::kDcCurrent) {
    out.dac_code = dac_by_code_ ? holding_[regs::kDacCurrCode]
                                : DacCurrCode(calib_, holding_[regs::kDacCurrUa]);
  } else {
    // The voltage set-point is signed: 0xFC18 means -1000 mV. Raw codes and the current set-point
    // are taken as unsigned.
    out.dac_code = dac_by_code_
                       ? holding_[regs::kDacVoltCode]
                       : DacVoltCode(calib_, static_cast<std::int16_t>(holding_[regs::kDacVoltMv]));
  }
  // The register holds millivolts and TvccCode takes volts: 3300 becomes 3.3.
  out.tvcc_code = tvcc_by_code_ ? holding_[regs::kTvccCode]
                                : TvccCode(calib_, holding_[regs::kTvccMv] / 1000.0);
  out.volt_points = DacVoltPoints(calib_);
  out.wave_type = holding_[regs::kGeneratorBlock + 1] & 0xFF;
  out.low_mv = static_cast<std::int16_t>(holding_[regs::kGeneratorBlock + 2]);
  out.high_mv = static_cast<std::int16_t>(holding_[regs::kGeneratorBlock + 3]);
  // The high word comes first: 0x0001 and 0x86A0 give 100000 Hz. The shift is done on an unsigned
  // value so that it does not run into the sign bit of an int.
  out.frequency_hz = static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(holding_[regs::kGeneratorBlock + 4]) << 16) |
      holding_[regs::kGeneratorBlock + 5]);
  out.duty = static_cast<std::int16_t>(holding_[regs::kGeneratorBlock + 6]);
  return out;
}

AcquisitionState Instrument::Acquisition() const {
  AcquisitionState acq;
  acq.coupling = {holding_[regs::kCh1Coupling], holding_[regs::kCh2Coupling]};
  acq.range = {holding_[regs::kCh1Range], holding_[regs::kCh2Range]};
  acq.rate_index = holding_[regs::kSampleRate];
  acq.depth_index = holding_[regs::kCaptureDepth];
  acq.trigger_level = holding_[regs::kTriggerLevel];
  acq.trigger_position = holding_[regs::kTriggerPosition];
  acq.trigger_mode = holding_[regs::kTriggerMode];
  acq.trigger_channel = holding_[regs::kTriggerChannel];
  acq.trigger_edge = holding_[regs::kTriggerEdge];
  acq.current_range = holding_[regs::kCurrentRange];
  // The measuring mode is the first word of the acquisition block.
  acq.measuring_mode = holding_[regs::kAcquisitionBlock];
  acq.channel_enables = holding_[regs::kChannelEnable];
  return acq;
}

// Network settings are read through the identity block, which Read() completes from network_; that
// is why they have no term of their own here.
bool Instrument::Readable(std::uint16_t r) const {
  return Plain(r) || In(r, regs::kStatusBlock, kStatusLast) ||
         In(r, regs::kRawReadings, kRawLast) || In(r, regs::kClock, kClockLast) ||
         In(r, regs::kCalibBlock, kCalibLast) || In(r, regs::kIdentityBlock, kIdentityLast);
}

// The presence word can be read but not written, and the status, raw and identity words have no
// term here except for the network settings. The handlers ask this before they call Apply, which
// does not check addresses itself.
bool Instrument::Writable(std::uint16_t r) const {
  return (Plain(r) && r != regs::kPresence) || In(r, regs::kClock, kClockLast) ||
         In(r, regs::kCalibBlock, kCalibLast) || In(r, regs::kNetworkSettings, kNetworkLast);
}

// Returns live measurements as they were last stored, so the caller runs RefreshLiveRegisters
// first when it wants current ones.
std::uint16_t Instrument::Read(std::uint16_t r) const {
  if (In(r, regs::kClock, kClockLast)) return rtc_.Now()[r - regs::kClock];
  if (In(r, regs::kCalibBlock, kCalibLast)) return calib_[r - regs::kCalibBlock];
  if (In(r, regs::kIdentityBlock, kIdentityLast)) {
    const Mac& m = config_.mac;
    const auto& a = config_.bound_address;
    switch (r - regs::kIdentityBlock) {
      case 0:
        return 0x4E56;  // CPU ID: a fixed tag, then two zero bytes, then the MAC
      case 1:
        return 0x534D;
      case 2:
        return 0x0000;
      case 3:
        return static_cast<std::uint16_t>(m[0] << 8 | m[1]);
      case 4:
        return static_cast<std::uint16_t>(m[2] << 8 | m[3]);
      case 5:
        return static_cast<std::uint16_t>(m[4] << 8 | m[5]);
      case 6:
        return config_.hardware_version;
      case 7:
        return config_.software_version;
      case 8:
        return static_cast<std::uint16_t>(m[0] << 8 | m[1]);
      case 9:
        return static_cast<std::uint16_t>(m[2] << 8 | m[3]);
      case 10:
        return static_cast<std::uint16_t>(m[4] << 8 | m[5]);
      // The address is always the one the instrument is bound to, whatever was written.
      case 11:
        return static_cast<std::uint16_t>(a[0] << 8 | a[1]);
      case 12:
        return static_cast<std::uint16_t>(a[2] << 8 | a[3]);
      default:
        return network_[r - regs::kNetworkSettings];
    }
  }
  return holding_[r];
}

// Recomputes the status words, readings and raw values in holding_. It hands noise_ to the
// measurement, the same generator that captures use, so the order of reads and captures is part of
// a repeatable run.
void Instrument::RefreshLiveRegisters() {
  std::uint16_t inputs = 0;
  for (std::uint16_t line = 0; line < regs::kDioLineCount; ++line) {
    if (holding_[regs::kDioSetting0 + line] != 0) inputs |= static_cast<std::uint16_t>(1u << line);
  }
  holding_[regs::kStatusBlock] = inputs;
  holding_[regs::kStatusBlock + 1] = 0;
  holding_[regs::kStatusBlock + 2] = coils_;
  holding_[regs::kStatusBlock + 3] = 0;
  const Readings r = MeasureReadings(Outputs(), Acquisition(), calib_, NowSeconds(), &noise_);
  for (std::uint16_t i = 0; i < r.values.size(); ++i) {
    // Two registers per float: value 0 sits at 0x000C-0x000D and value 9 at 0x001E-0x001F.
    PutFloatWords(&holding_, kReadingsFirst + 2 * i, r.values[i]);
  }
  for (std::uint16_t i = 0; i < r.raw.size(); ++i) {
    PutFloatWords(&holding_, regs::kRawReadings + 2 * i, r.raw[i]);
  }
}

// Accepts a bare frame or one with a 6-byte MAC in front. The bare form is tried first, and a
// datagram that fits neither gets an empty result, meaning no answer.
std::vector<std::uint8_t> Instrument::HandleDatagram(const std::uint8_t* bytes, std::size_t n) {
  if (n >= 4 && bytes[0] == regs::kSlaveAddress && CrcIntact(bytes, n)) {
    return HandleFrame(bytes, n);
  }
  constexpr std::size_t kMac = 6;
  if (n < kMac + 4 || bytes[kMac] != regs::kSlaveAddress || !CrcIntact(bytes + kMac, n - kMac)) {
    return {};
  }
  // Six 0xFF bytes address all instruments. The reply then still carries this instrument's own
  // MAC, which tells the host who answered.
  const bool everyone = std::all_of(bytes, bytes + kMac, [](std::uint8_t b) { return b == 0xFF; });
  if (!everyone && !std::equal(bytes, bytes + kMac, config_.mac.begin())) return {};
  std::vector<std::uint8_t> reply = HandleFrame(bytes + kMac, n - kMac);
  if (!reply.empty()) reply.insert(reply.begin(), config_.mac.begin(), config_.mac.end());
  return reply;
}

std::vector<std::uint8_t> Instrument::HandleFrame(const std::uint8_t* f, std::size_t n) {
  // A damaged frame or one for another address gets silence rather than an exception, as is usual
  // on a Modbus line. An intact frame with an unknown function code is answered with an exception.
  if (n < 4 || f[0] != regs::kSlaveAddress || !CrcIntact(f, n)) return {};
  switch (f[1]) {
    case regs::kFnReadHolding:
      return ReadHolding(f, n);
    case regs::kFnWriteSingle:
      return WriteSingle(f, n);
    case regs::kFnWriteMultiple:
      return WriteMultiple(f, n);
    case regs::kFnWriteCoils:
      return WriteCoils(f, n);
    case regs::kFnLuaProgramBlock:
      return LuaProgramBlock(f, n);
    case regs::kFnLuaCommand:
      return LuaCommand(f, n);
    case regs::kFnFirmwareBlock:
      return FirmwareBlock(f, n);
    default:
      return Exception(f[1], kIllegalFunction);
  }
}

std::vector<std::uint8_t> Instrument::ReadHolding(const std::uint8_t* f, std::size_t n) {
  // Address, function, first register, count and CRC make exactly 8 bytes.
  if (n != 8) return Exception(f[1], kIllegalValue);
  const std::uint16_t first = Be16(f + 2);
  const std::uint16_t count = Be16(f + 4);
  if (count == 0 || count > kMaxReadCount) return Exception(f[1], kIllegalValue);
  // The length byte holds the low 8 bits of the byte count: 200 registers are 400 bytes and show
  // 0x90.
  std::vector<std::uint8_t> reply{regs::kSlaveAddress, regs::kFnReadHolding,
                                  static_cast<std::uint8_t>(2 * count)};
  reply.resize(3 + 2 * count);
  // Wave registers are handled before the Readable test, which does not list them. They serve the
  // stored capture and do not start a new one.
  if (IsWaveBlock(first)) {
    // A wave block register names 256 samples: register 0x2000 + n starts at sample 256 n.
    const bool ch1 = first < regs::kCh2WaveBlock;
    const std::vector<float>& wave = ch1 ? ch1_ : ch2_;
    const std::uint32_t start = (first - (ch1 ? regs::kCh1WaveBlock : regs::kCh2WaveBlock)) *
                                std::uint32_t{regs::kSamplesPerBlock};
    for (std::uint32_t word = 0; word < count; ++word) {
      const std::uint32_t sample = start + word / 2;
      // Samples past the end of the capture read as 0, so a short capture can still be read in
      // whole blocks.
      const std::uint32_t bits = sample < wave.size() ? FloatWord(wave[sample]) : 0;
      PutBe16(static_cast<std::uint16_t>(word % 2 == 0 ? bits >> 16 : bits),
              reply.data() + 3 + 2 * word);
    }
    return Finish(std::move(reply));
  }
  if (first + count - 1 > 0xFFFF) return Exception(f[1], kIllegalAddress);
  // The host asks whether the cable is still in: it has taken the end of the transfer.
  if (upgraded_ && first == regs::kPresence) probed_after_end_ = true;
  bool live = false;
  // The counter is 32 bits wide because a read that ends at 0xFFFF has to stop at 0x10000, which
  // 16 bits cannot hold.
  for (std::uint32_t r = first; r < first + count; ++r) {
    if (!Readable(static_cast<std::uint16_t>(r))) return Exception(f[1], kIllegalAddress);
    live = live || In(static_cast<std::uint16_t>(r), regs::kStatusBlock, kRawLast);
  }
  // One refresh serves the whole request, so both halves of a float in the same reply come from
  // the same measurement. Two separate requests can mix two measurements.
  if (live) RefreshLiveRegisters();
  for (std::uint32_t i = 0; i < count; ++i) {
    PutBe16(Read(static_cast<std::uint16_t>(first + i)), reply.data() + 3 + 2 * i);
  }
  return Finish(std::move(reply));
}

std::vector<std::uint8_t> Instrument::WriteSingle(const std::uint8_t* f, std::size_t n) {
  if (n != 8) return Exception(f[1], kIllegalValue);
  const std::uint16_t r = Be16(f + 2);
  const std::uint16_t value = Be16(f + 4);
  if (!Writable(r)) return Exception(f[1], kIllegalAddress);
  // Apply returns 0 for success and otherwise the exception code to send.
  if (const std::uint8_t code = Apply(r, 1, &value)) return Exception(f[1], code);
  // The reply is the request itself with its CRC, whatever acknowledgement shape is configured.
  return std::vector<std::uint8_t>(f, f + 8);
}

std::vector<std::uint8_t> Instrument::WriteMultiple(const std::uint8_t* f, std::size_t n) {
  // Seven bytes of header and two of CRC surround the data.
  if (n < 9) return Exception(f[1], kIllegalValue);
  const std::uint16_t first = Be16(f + 2);
  const std::uint16_t count = Be16(f + 4);
  // The byte count holds 2 x count modulo 256: a write of 128 registers carries 0 there.
  if (count == 0 || n != 9 + 2u * count || f[6] != static_cast<std::uint8_t>(2 * count)) {
    return Exception(f[1], kIllegalValue);
  }
  if (first + count - 1 > 0xFFFF) return Exception(f[1], kIllegalAddress);
  std::vector<std::uint16_t> values(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // The whole range is checked before Apply is called, so a block with one register that cannot
    // be written changes nothing.
    if (!Writable(static_cast<std::uint16_t>(first + i))) return Exception(f[1], kIllegalAddress);
    values[i] = Be16(f + 7 + 2 * i);
  }
  if (const std::uint8_t code = Apply(first, count, values.data())) return Exception(f[1], code);
  return Acknowledge(f, n, {f[0], f[1], f[2], f[3], f[4], f[5]});
}

// Builds the success reply in the configured shape: the full request, its first `header` bytes, or
// the short form. With kHeader, a caller that passes no header length gets the short form. The
// echo already ends in the request's CRC; the others get a new one.
std::vector<std::uint8_t> Instrument::Acknowledge(const std::uint8_t* f, std::size_t n,
                                                  std::vector<std::uint8_t> short_form,
                                                  std::size_t header) const {
  switch (config_.ack) {
    case AckShape::kEcho:
      return std::vector<std::uint8_t>(f, f + n);
    case AckShape::kHeader:
      if (header != 0) return Finish(std::vector<std::uint8_t>(f, f + header));
      break;
    case AckShape::kShort:
      break;
  }
  return Finish(std::move(short_form));
}

std::vector<std::uint8_t> Instrument::WriteCoils(const std::uint8_t* f, std::size_t n) {
  if (n < 9) return Exception(f[1], kIllegalValue);
  const std::uint16_t first = Be16(f + 2);
  const std::uint16_t count = Be16(f + 4);
  // Rounds up to whole bytes: 10 coils need 2.
  const std::size_t bytes = (count + 7u) / 8u;
  if (count == 0 || n != 9 + bytes || f[6] != static_cast<std::uint8_t>(bytes)) {
    return Exception(f[1], kIllegalValue);
  }
  if (first + count > regs::kCoilCount) return Exception(f[1], kIllegalAddress);
  for (std::uint16_t i = 0; i < count; ++i) {
    // Coils are packed from the lowest bit up, so with i = 9 the state is bit 1 of the second data
    // byte.
    const bool on = (f[7 + i / 8] >> (i % 8)) & 1;
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << (first + i));
    // Coils outside the written range keep their state.
    coils_ = on ? (coils_ | bit) : (coils_ & ~bit);
  }
  return Acknowledge(f, n, {f[0], f[1], f[2], f[3], f[4], f[5]});
}

std::vector<std::uint8_t> Instrument::LuaProgramBlock(const std::uint8_t* f, std::size_t n) {
  if (n < 16) return Exception(f[1], kIllegalValue);
  const std::uint32_t total = Be32(f + 2);
  const std::uint32_t offset = Be32(f + 6);
  const std::uint32_t length = Be32(f + 10);
  // Fourteen bytes of header and two of CRC surround the program bytes. The length field must
  // match the frame before the assembler is given the pointer and length.
  if (n != 16 + static_cast<std::size_t>(length)) return Exception(f[1], kIllegalValue);
  switch (assembler_.Accept(total, offset, f + 14, length)) {
    case ProgramAssembler::Result::kRefused:
      return Exception(f[1], kIllegalValue);
    case ProgramAssembler::Result::kComplete:
      // The program is marked ready here and run later by RunPendingWork, so this reply does not
      // wait for it.
      program_ready_ = true;
      break;
    case ProgramAssembler::Result::kIncomplete:
      break;
  }
  return Acknowledge(f, n, {regs::kSlaveAddress, regs::kFnLuaProgramBlock, 0x00});
}

std::vector<std::uint8_t> Instrument::LuaCommand(const std::uint8_t* f, std::size_t n) {
  // 01 65, bits 8-15 and 16-23 of the text length, the text, 00, CRC.
  if (n < 7 || f[n - 3] != 0x00) return Exception(f[1], kIllegalValue);
  const std::size_t length = n - 7;
  // The frame carries no bits 0-7 of the length. The full length comes from the frame size, and
  // the two bytes are checked against it: 300 characters (0x12C) need 0x01 and 0x00.
  if (f[2] != static_cast<std::uint8_t>(length >> 8) ||
      f[3] != static_cast<std::uint8_t>(length >> 16)) {
    return Exception(f[1], kIllegalValue);
  }
  // One command is held at a time: a new one replaces a text that has not run yet. An empty string
  // means that nothing is waiting.
  pending_text_.assign(reinterpret_cast<const char*>(f + 4), length);
  if (pending_text_.empty()) pending_text_ = " ";  // an empty command still runs (and does nothing)
  return Acknowledge(f, n, {regs::kSlaveAddress, regs::kFnLuaCommand, 0x00});
}

std::vector<std::uint8_t> Instrument::FirmwareBlock(const std::uint8_t* f, std::size_t n) {
  // 01 15, length byte, 06 00 01, record, valid length, data area, CRC.
  if (n < 12) return Exception(f[1], kIllegalValue);
  const std::uint16_t record = Be16(f + 6);
  const std::uint16_t valid = Be16(f + 8);
  // Ten bytes of header and two of CRC leave n - 12 for data. The data area may be longer than the
  // valid length, but not shorter, or WriteBlock would read past the frame.
  if (valid > n - 12) return Exception(f[1], kIllegalValue);
  if (const std::uint8_t code = firmware_.WriteBlock(record, f + 10, valid)) {
    return Exception(f[1], code);
  }
  return Acknowledge(f, n, {regs::kSlaveAddress, regs::kFnFirmwareBlock, f[6], f[7]},
                     kFirmwareHeaderBytes);
}

// Carries out a write whose registers the caller has already found writable. Values are checked
// first, then stored, and then the effects run in a fixed order, with the reset last. The result
// is 0 or an exception code; codes from the firmware steps come after the words have been stored.
std::uint8_t Instrument::Apply(std::uint16_t first, std::uint16_t count,
                               const std::uint16_t* values) {
  // 32 bits, because a write up to 0xFFFF ends at 0x10000.
  const std::uint32_t end = first + static_cast<std::uint32_t>(count);
  auto written = [&](std::uint16_t r) { return r >= first && r < end; };
  // Valid just for registers inside the write: test written(r) first, or the index leaves the
  // array.
  auto value = [&](std::uint16_t r) { return values[r - first]; };

  // Refuse before anything changes.
  bool clock_written = false;
  // Starting from the current time lets a write cover some of the fields. The combined date must
  // be valid: month 2 written alone on the 31st is refused.
  CivilTime time = rtc_.Now();
  for (std::uint16_t field = 0; field < regs::kClockCount; ++field) {
    if (written(regs::kClock + field)) {
      time[field] = value(regs::kClock + field);
      clock_written = true;
    }
  }
  if (clock_written && !CivilTimeValid(time)) return kIllegalValue;
  if (written(regs::kReset) && value(regs::kReset) != regs::kResetProcessor &&
      value(regs::kReset) != regs::kEnterBootLoader) {
    return kIllegalValue;
  }

  // Clock registers match none of these branches; their fields were collected in `time` above.
  for (std::uint32_t r = first; r < end; ++r) {
    const std::uint16_t v = values[r - first];
    if (In(r, regs::kCalibBlock, kCalibLast)) {
      calib_[r - regs::kCalibBlock] = v;
    } else if (In(r, regs::kNetworkSettings, kNetworkLast)) {
      network_[r - regs::kNetworkSettings] = v;
    } else if (Plain(static_cast<std::uint16_t>(r))) {
      holding_[r] = v;
    }
  }
  if (clock_written) rtc_.Set(time);

  std::uint8_t code = 0;
  // The output follows whichever of its registers was written last: the raw code (as the
  // calibration window sends it) or the set-point.
  for (const std::uint16_t r : {regs::kDacVoltCode, regs::kDacVoltMv}) {
    if (written(r)) {
      dac_mode_ = DacMode::kDcVoltage;
      dac_by_code_ = r == regs::kDacVoltCode;
    }
  }
  // This pair is tested after the voltage pair, so a write that covers both ends in current mode.
  // Within a pair the set-point comes second and wins over the raw code.
  for (const std::uint16_t r : {regs::kDacCurrCode, regs::kDacCurrUa}) {
    if (written(r)) {
      dac_mode_ = DacMode::kDcCurrent;
      dac_by_code_ = r == regs::kDacCurrCode;
    }
  }
  if (written(regs::kTvccCode)) tvcc_by_code_ = true;
  // Tested after the raw code, so the set-point wins when one write covers both.
  if (written(regs::kTvccMv)) tvcc_by_code_ = false;
  if (written(kRunWord)) {
    if (value(kRunWord) == 1) {
      // The generator starts on the value 1. Another value ends it if it was running and leaves DC
      // voltage or DC current as it is.
      dac_mode_ = DacMode::kGenerator;
    } else if (dac_mode_ == DacMode::kGenerator) {
      dac_mode_ = DacMode::kDcVoltage;  // back to the DC level last set
    }
  }
  // Each run start (the acquisition block ends with it) arms a single-trigger capture again.
  if (written(regs::kAcquisitionRun) && value(regs::kAcquisitionRun) == 1) single_taken_ = false;
  // The capture is taken inside this write, so the samples are in place before the reply goes out
  // and the register reads 0 again. Run start is handled above, so a write that covers both takes
  // a new capture.
  if (written(regs::kStartReadout) && value(regs::kStartReadout) == 1) {
    // Stopped, or the single capture already taken: the read-out serves the last capture.
    const AcquisitionState acq = Acquisition();
    const bool running = holding_[regs::kAcquisitionRun] == 1;
    const bool single = acq.trigger_mode == kTriggerSingle;
    if (running && !(single && single_taken_)) {
      CaptureWaves(Outputs(), acq, NowSeconds(), &noise_, &ch1_, &ch2_, config_.dut);
      ++captures_;
      if (single) single_taken_ = true;
    }
    holding_[regs::kStartReadout] = 0;
  }
  // Runs after the store, so calibration words sent in the same write are replaced by the
  // theoretical ones.
  if (written(regs::kCalibSwitch) && value(regs::kCalibSwitch) == regs::kCalibSwitchInitialise) {
    calib_ = TheoreticalCalibration();
  }
  // Counts writes that touch what Persistent() returns, even if the values stay the same. The
  // tests are for overlap: a block that touches one calibration register is enough.
  if (written(regs::kCalibSwitch) || (first <= kCalibLast && end > regs::kCalibBlock) ||
      (first <= kNetworkLast && end > regs::kNetworkSettings)) {
    ++persistent_revision_;
  }
  bool description_written = false;
  for (std::uint16_t r = regs::kImageDescription; r <= kDescriptionLast; ++r) {
    description_written = description_written || written(r);
  }
  if (description_written) {
    // The five words describe one image: a write of some of them describes nothing.
    const bool whole = first <= regs::kImageDescription && end > kDescriptionLast;
    // `whole` guarantees that all five words are in the array, which Describe reads through the
    // bare pointer.
    code = whole ? firmware_.Describe(values + (regs::kImageDescription - first)) : kIllegalValue;
  }
  if (written(regs::kEraseSector)) code = firmware_.Erase(value(regs::kEraseSector));
  if (written(regs::kTransferEnd) && value(regs::kTransferEnd) == 1) {
    // Filled when Finish accepts the transfer; a refused one leaves the upgrade flags as they
    // were.
    std::vector<std::uint8_t> image;
    code = firmware_.Finish(&image);
    if (code == 0) {
      upgraded_ = true;
      reset_after_upgrade_ = false;
      transfer_end_ms_ = clock_.NowMs();
      // A presence read from before the end of the transfer must not count as the host's probe.
      probed_after_end_ = false;
      // The image is not interpreted; the new firmware simply reports the next version.
      upgraded_version_ = static_cast<std::uint16_t>(config_.software_version + 1);
      if (image_sink_ != nullptr) image_sink_->ImageReceived(image);
    }
  }
  // Comes last because either choice drops a transfer in progress, and because SoftReset needs the
  // upgrade flags set above to start the new version.
  if (written(regs::kReset)) {
    if (value(regs::kReset) == regs::kEnterBootLoader) {
      firmware_.EnterBootLoader();
    } else {
      SoftReset();
    }
  }
  return code;
}

PersistentState Instrument::Persistent() const { return {calib_, network_}; }

// Leaves persistent_revision_ alone, so loading a saved state does not count as a change.
void Instrument::RestorePersistent(const PersistentState& state) {
  calib_ = state.calib;
  network_ = state.network;
}

// Ends the boot loader and, after an upgrade, starts the new firmware. Registers, calibration and
// captures are not touched.
void Instrument::SoftReset() {
  ++resets_;
  firmware_.Abandon();
  if (upgraded_ && upgraded_version_ != 0) {
    config_.software_version = upgraded_version_;  // the new firmware starts
    // Clearing the version makes the upgrade count once: version 7 becomes 8 at the first reset
    // and stays 8 at the next.
    upgraded_version_ = 0;
    reset_after_upgrade_ = true;
  }
}

// Two events make the instrument ready to be pulled: a reset that started the new firmware, or a
// presence read after the transfer once kPullAfterTransferMs has passed since its end.
bool Instrument::UnplugDue() const {
  if (!config_.replug_after_upgrade || !upgraded_) return false;
  if (reset_after_upgrade_) return true;
  return probed_after_end_ && clock_.NowMs() - transfer_end_ms_ >= kPullAfterTransferMs;
}

// Gives the wait for the timed case of UnplugDue. -1 means that no timer is running, which
// includes the case after a reset, where UnplugDue is already true.
int Instrument::MsUntilUnplug() const {
  if (!config_.replug_after_upgrade || !upgraded_ || reset_after_upgrade_) return -1;
  if (!probed_after_end_) return -1;
  const std::uint64_t passed = clock_.NowMs() - transfer_end_ms_;
  // The comparison comes before the subtraction because the values are unsigned and would wrap
  // once the time is over.
  return passed >= kPullAfterTransferMs ? 0 : static_cast<int>(kPullAfterTransferMs - passed);
}

void Instrument::Replugged() {
  // Plugged in, an instrument waits in its boot loader for an image (batch programming sends
  // no boot command); a reset starts its application.
  firmware_.EnterBootLoader();
  // Clears the upgrade state so that UnplugDue does not fire at once for the next instrument.
  upgraded_ = false;
  reset_after_upgrade_ = false;
  probed_after_end_ = false;
  upgraded_version_ = 0;
  // The next instrument on the bench; the one after it has this one's identity again.
  std::swap(config_.mac, config_.next_mac);
  // The version moves with its MAC, so an upgraded instrument comes back with its new version.
  // Registers, calibration and hardware version are shared by both.
  std::swap(config_.software_version, config_.next_software_version);
}

// Runs what the Lua handlers have queued, a finished program before a command. It is separate from
// frame handling, so the caller can send the reply before a script starts.
void Instrument::RunPendingWork() {
  if (program_ready_) {
    program_ready_ = false;
    lua_.Run(assembler_.Program(), "=program");
  }
  if (!pending_text_.empty()) {
    const std::string text = std::move(pending_text_);
    // A moved-from string has unspecified contents; without this the command could run again at
    // the next call.
    pending_text_.clear();
    lua_.Run(text, "=command");
  }
}

}  // namespace norvane
