// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/reply_parser.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "core/language.h"
#include "core/register_map.h"
#include "link/calib_decode.h"
#include "link/modbus_frames.h"

namespace velmax {
namespace {

constexpr std::size_t kHeaderBytes = 3;  // slave, function, byte count
constexpr std::size_t kCrcBytes = 2;
constexpr std::size_t kSearchFrameBytes = reg::kIdentityReplyBytes;
constexpr std::size_t kStatusDataBytes = 2 * reg::kStatusBlockCount;
constexpr std::size_t kRawDataBytes = 2 * reg::kRawReadingsCount;
constexpr std::size_t kPushHeaderBytes = 9;  // slave, 61, channel, start index, count

// Data bytes of a 03H reply between its byte-count byte and its CRC.
std::size_t DataBytes(std::size_t length) {
  return length >= kHeaderBytes + kCrcBytes ? length - kHeaderBytes - kCrcBytes : 0;
}

bool InBlockRange(std::uint16_t r, std::uint16_t base) {
  return r >= base && r < base + reg::kWaveBlockSpan;
}

// Whether bytes that FindFrame cannot cut yet may still become a frame: their function has
// a length rule and the length they announce fits the buffer. Bytes of an unknown function
// would otherwise wait in RxBuffer for ever, and every reply after them with them.
bool CanStillComplete(const std::uint8_t* bytes, std::size_t n) {
  if (n < 2) return true;
  const std::uint8_t function = bytes[1];
  switch (function) {
    case reg::kFnReadCoils:
    case reg::kFnReadDiscreteInputs:
    case reg::kFnReadHolding:
    case reg::kFnReadInput:
    case reg::kFnWriteSingleCoil:
    case reg::kFnWriteSingle:
    case reg::kFnWriteCoils:
    case reg::kFnWriteMultiple:
    case reg::kFnInstrument60:
      return true;  // decided by the 8th or the 19th byte at the latest
    case reg::kFnWavePush:
      return n < kPushHeaderBytes ||
             4u * ReadU16BE(bytes + 7) + kPushHeaderBytes + kCrcBytes <= RxBuffer::kCapacity;
    case reg::kFnLuaProgramBlock:
      return n < 14 ||
             static_cast<std::uint64_t>(ReadU32BE(bytes + 10)) + 16 <= RxBuffer::kCapacity;
    case reg::kFnLuaCommand:
      return n < 4 || static_cast<std::size_t>(ReadU16BE(bytes + 2)) + 6 <= RxBuffer::kCapacity;
    default:
      return (function & reg::kExceptionBit) != 0;  // an exception reply is 5 bytes
  }
}

}  // namespace

ReplyParser::ReplyParser(ExchangeInFlight& in_flight, DeviceState& state, ReplyView& view,
                         RxBuffer& rx)
    : in_flight_(in_flight), state_(state), view_(view), rx_(rx) {}

void ReplyParser::ParseReceived(bool flush) {
  if (rx_.RxLength <= 0) return;
  try {
    ParseBuffer(flush);
  } catch (const std::exception& error) {
    view_.AddSystemLine(Tr("分析数据异常"));
    view_.AddDiagnosticLine(std::string("reply parse: ") + error.what());
  }
}

// Length of the frame at the start of the buffer: > 0 a complete intact frame, 0 more bytes
// may still make one, -1 no frame starts here. The awaited reply is measured by the request
// (a wave block's byte-count byte is 0, 1024 modulo 256, and cannot measure it), anything
// else by the frame rules.
int ReplyParser::FrameAt(const ReplyExpectation& expected, const std::uint8_t* bytes, std::size_t n,
                         bool flush) const {
  if (bytes[0] != reg::kSlaveAddress) return -1;
  if (n < 2) return 0;
  if (expected.length != 0) {
    std::size_t length = 0;
    if (bytes[1] == expected.Function()) {
      if (expected.repeats) return expected.AnswerAt(bytes, n, flush);
      length = expected.length;
    } else if (bytes[1] == (expected.Function() | reg::kExceptionBit)) {
      length = reg::kExceptionReplyBytes;
    }
    if (length != 0) {
      if (n < length) return length <= RxBuffer::kCapacity ? 0 : -1;
      return CrcOk(bytes, length) ? static_cast<int>(length) : -1;
    }
  }
  const int found = FindFrame(bytes, n);
  if (found == 0 && !CanStillComplete(bytes, n)) return -1;
  return found;
}

void ReplyParser::ParseBuffer(bool flush) {
  const ReplyExpectation expected = in_flight_.Expected();
  // A datagram that is one intact frame of a kind the frame rules cannot measure.
  if (flush && rx_.RxLength >= 2 && rx_.Data()[1] != expected.Function() &&
      CrcOk(rx_.Data(), static_cast<std::size_t>(rx_.RxLength)) &&
      FindFrame(rx_.Data(), static_cast<std::size_t>(rx_.RxLength)) <= 0) {
    TakeFrame(expected, rx_.Data(), static_cast<std::size_t>(rx_.RxLength));
    rx_.RxLength = 0;
    return;
  }
  // Resynchronise byte by byte: bytes before a frame (a stray byte, the tail of a reply cut
  // short, a MAC prefix) are skipped one at a time, and every frame of the read is taken.
  while (rx_.RxLength > 0) {
    const int found = FrameAt(expected, rx_.Data(), static_cast<std::size_t>(rx_.RxLength), flush);
    if (found > 0) {
      TakeFrame(expected, rx_.Data(), static_cast<std::size_t>(found));
      rx_.Consume(static_cast<std::size_t>(found));
    } else if (found < 0 || flush) {
      rx_.Consume(1);
    } else {
      return;  // a frame still arriving
    }
  }
}

// Only the answer to the request in flight is acted on; a late, doubled or stray frame is
// dropped, so it can never be counted as the answer to a later request. Pushed wave runs
// carry their own place and are stored whenever they come.
void ReplyParser::TakeFrame(const ReplyExpectation& expected, const std::uint8_t* frame,
                            std::size_t length) {
  if (length >= 2 && frame[1] == reg::kFnWavePush) {
    StoreWavePush(frame, length);
    return;
  }
  if (expected.IsException(frame, length)) {
    char line[32];
    std::snprintf(line, sizeof line, Tr("执行异常 0x%X"), frame[1]);
    view_.AddCalibLine(line);
    view_.AddSystemLine(line);
    view_.AddDiagnosticLine(std::string("exception reply, code ") + std::to_string(frame[2]));
    in_flight_.SetReplyFailed(frame[2]);
    return;
  }
  if (!expected.Answers(frame, length)) return;
  DispatchFrame(frame, length);
}

// Acts on one intact frame by its function code. Exception replies never come here: TakeFrame
// reports them.
void ReplyParser::DispatchFrame(const std::uint8_t* frame, std::size_t length) {
  if (length < 2) return;
  const std::uint8_t function = frame[1];
  switch (function) {
    case reg::kFnReadHolding:
      DispatchReply(frame, length);
      in_flight_.SetReplyOk(1);
      return;
    case reg::kFnWriteSingle:
      Log06H(frame, length);
      in_flight_.SetReplyOk(1);
      return;
    case reg::kFnWriteMultiple:
      Log10H(frame, length);
      in_flight_.SetReplyOk(1);
      return;
    case reg::kFnWriteCoils:
    case reg::kFnFirmwareBlock:
    case reg::kFnInstrument60:
    case reg::kFnLuaProgramBlock:
    case reg::kFnLuaCommand:
    case reg::kFnInstrument66:
    case reg::kFnInstrument67:
      in_flight_.SetReplyOk(1);
      return;
    case reg::kFnWavePush:
      StoreWavePush(frame, length);
      return;
    default:
      return;
  }
}

void ReplyParser::DispatchReply(const std::uint8_t* frame, std::size_t length) {
  if (length < kHeaderBytes) return;
  // Register and count only: the context's 1024 data words are not needed here.
  const std::uint16_t r = in_flight_.LastRegister();
  const std::uint16_t asked = in_flight_.LastCount();
  const std::uint8_t byte_count = frame[2];
  const std::size_t data_bytes = DataBytes(length);
  const std::uint8_t* data = frame + kHeaderBytes;

  if (r == reg::kStatusBlock) {
    if (byte_count != kStatusDataBytes || data_bytes < kStatusDataBytes) return;
    for (std::size_t i = 0; i < state_.DioWords.size(); ++i) {
      state_.DioWords[i] = ReadU16BE(data + 2 * i);
    }
    for (std::size_t i = 0; i < state_.Readings.size(); ++i) {
      state_.Readings[i] = ReadFloatBE(data + 8 + 4 * i);
    }
    view_.ShowStatus(state_);
  } else if (r == reg::kRawReadings) {
    if (byte_count != kRawDataBytes || data_bytes < kRawDataBytes) return;
    for (std::size_t i = 0; i < state_.RawReadings.size(); ++i) {
      state_.RawReadings[i] = ReadFloatBE(data + 4 * i);
    }
    view_.ShowRawReadings(state_);
  } else if (r == reg::kCalibBlock) {
    // 464 data bytes; the byte-count byte carries their low eight bits.
    if (byte_count != (kCalibDataBytes & 0xFF) || data_bytes < kCalibDataBytes) return;
    DecodeCalibParams(data, state_.Calib, view_);
  } else if (r == reg::kIdentityBlock) {
    if (length != kSearchFrameBytes) return;
    StoreSearchReply(frame);
  } else if (InBlockRange(r, reg::kCh1WaveBlock)) {
    if (byte_count != 0) return;  // 1024 data bytes, modulo 256
    StoreWaveBlock(state_.Ch1Wave, r - reg::kCh1WaveBlock, r, asked, frame, length);
  } else if (InBlockRange(r, reg::kCh2WaveBlock)) {
    if (byte_count != 0) return;
    StoreWaveBlock(state_.Ch2Wave, r - reg::kCh2WaveBlock, r, asked, frame, length);
  }
}

// Count / 2 singles at sample 256 * block onward, but never more than the frame holds nor
// past the end of the buffer. Only a block stored in full counts as read.
void ReplyParser::StoreWaveBlock(std::vector<float>& wave, std::uint16_t block, std::uint16_t r,
                                 std::uint16_t count, const std::uint8_t* frame,
                                 std::size_t length) {
  const std::size_t wanted = count / 2;
  const std::size_t start = static_cast<std::size_t>(block) * reg::kSamplesPerBlock;
  if (start >= wave.size()) return;
  const std::size_t held = DataBytes(length) / 4;
  const std::size_t samples = std::min({wanted, held, wave.size() - start});
  const std::uint8_t* data = frame + kHeaderBytes;
  for (std::size_t i = 0; i < samples; ++i) wave[start + i] = ReadFloatBE(data + 4 * i);
  if (wanted > 0 && samples == wanted) in_flight_.NoteWaveBlockStored(r);
}

// A pushed run of samples: channel, start index and count, then the singles.
void ReplyParser::StoreWavePush(const std::uint8_t* frame, std::size_t length) {
  if (length < kPushHeaderBytes + kCrcBytes) return;
  const std::uint8_t channel = frame[2];
  std::vector<float>* wave = channel == 0   ? &state_.Ch1Wave
                             : channel == 1 ? &state_.Ch2Wave
                                            : nullptr;
  if (!wave) return;
  const std::size_t start = ReadU32BE(frame + 3);
  const std::size_t count = ReadU16BE(frame + 7);
  if (start >= reg::kWaveBufferSamples) return;
  const std::size_t held = (length - kPushHeaderBytes - kCrcBytes) / 4;
  const std::size_t samples = std::min({count, held, reg::kWaveBufferSamples - start});
  // A buffer handed back unsized after a capture takes the whole size with its first run.
  if (wave->size() < start + samples) wave->resize(reg::kWaveBufferSamples);
  const std::uint8_t* data = frame + kPushHeaderBytes;
  for (std::size_t i = 0; i < samples; ++i) (*wave)[start + i] = ReadFloatBE(data + 4 * i);
}

// One instrument's identity block; a full table ignores the reply altogether.
void ReplyParser::StoreSearchReply(const std::uint8_t* frame) {
  if (forget_devices_.exchange(false)) state_.DeviceCount = 0;
  if (state_.DeviceCount >= kDeviceTableSize || state_.DeviceCount < 0) return;
  namespace id = reg::identity;
  const std::uint8_t* data = frame + kHeaderBytes;
  DeviceRecord& record = state_.DeviceTable[static_cast<std::size_t>(state_.DeviceCount)];
  std::copy_n(data + id::kCpuId, record.CpuID.size(), record.CpuID.begin());
  record.HardVer = ReadU16BE(data + id::kHardVer);
  record.SoftVer = ReadU16BE(data + id::kSoftVer);
  std::copy_n(data + id::kMac, record.Mac.size(), record.Mac.begin());
  std::copy_n(data + id::kLocalIp, record.LocalIP.size(), record.LocalIP.begin());
  std::copy_n(data + id::kNetMask, record.NetMask.size(), record.NetMask.begin());
  std::copy_n(data + id::kGateway, record.GateWay.size(), record.GateWay.begin());
  record.LocalPort = ReadU16BE(data + id::kLocalPort);
  std::copy_n(data + id::kSysIp, record.SysIP.size(), record.SysIP.begin());
  record.SysPort = ReadU16BE(data + id::kSysPort);
  ++state_.DeviceCount;
  view_.ShowSearchReply(state_);
}

// Register and value sit at 2-5 of an echo; a frame too short for them logs nothing.
void ReplyParser::Log06H(const std::uint8_t* frame, std::size_t length) {
  if (length < 6 + kCrcBytes) return;
  LogWrite06H(ReadU16BE(frame + 2), ReadU16BE(frame + 4), view_);
}

void ReplyParser::Log10H(const std::uint8_t* frame, std::size_t length) {
  if (length < 4 + kCrcBytes) return;
  LogWrite10H(ReadU16BE(frame + 2), view_);
}

}  // namespace velmax
