// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply_parser.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "link/calib_decode.h"
#include "link/modbus_frames.h"
#include "link/register_map.h"

namespace velmax {
namespace {

constexpr std::size_t kHeaderBytes = 3;  // slave, function, byte count
constexpr std::size_t kCrcBytes = 2;
constexpr std::size_t kMacBytes = 6;
constexpr std::size_t kSearchFrameBytes = 47;  // 03H reply of the 21-register identity block
constexpr std::size_t kSearchRecordBytes = kMacBytes + kSearchFrameBytes;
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
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x0F:
    case 0x10:
    case 0x60:
      return true;  // decided by the 8th or the 19th byte at the latest
    case 0x61:
      return n < kPushHeaderBytes ||
             4u * ReadU16BE(bytes + 7) + kPushHeaderBytes + kCrcBytes <= RxBuffer::kCapacity;
    case 0x64:
      return n < 14 ||
             static_cast<std::uint64_t>(ReadU32BE(bytes + 10)) + 16 <= RxBuffer::kCapacity;
    case 0x65:
      return n < 4 || static_cast<std::size_t>(ReadU16BE(bytes + 2)) + 6 <= RxBuffer::kCapacity;
    default:
      return (function & 0x80) != 0;  // an exception reply is 5 bytes
  }
}

}  // namespace

ReplyParser::ReplyParser(RequestBuilder& builder, DeviceState& state, ReplyView& view, RxBuffer& rx)
    : builder_(builder), state_(state), view_(view), rx_(rx) {}

void ReplyParser::ParseReceived() {
  if (rx_.RxLength <= 0) return;
  try {
    ParseBuffer();
  } catch (const std::exception&) {
    view_.AddSystemLine("分析数据异常");
  }
}

void ReplyParser::ParseBuffer() {
  std::uint8_t* bytes = rx_.Data();
  const auto length = static_cast<std::size_t>(rx_.RxLength);

  // The usual case: one reply arrived in one read or one datagram.
  if (CrcOk(bytes, length)) {
    DispatchFrame(bytes, length);
    rx_.RxLength = 0;
    return;
  }
  if (length >= kSearchRecordBytes && CrcOk(bytes + kMacBytes, kSearchFrameBytes)) {
    ParseSearchRecords();
    return;
  }
  // Frames start with the slave address; FindFrame is asked only about such bytes, also
  // for what follows a frame.
  while (rx_.RxLength > 0) {
    if (rx_.Data()[0] != reg::kSlaveAddress) {
      rx_.RxLength = 0;
      return;
    }
    const int found = FindFrame(rx_.Data(), static_cast<std::size_t>(rx_.RxLength));
    if (found == 0) {
      // Keep a partial frame for the next read, but not bytes that can never be cut.
      if (!CanStillComplete(rx_.Data(), static_cast<std::size_t>(rx_.RxLength))) rx_.RxLength = 0;
      return;
    }
    if (found < 0) {
      rx_.RxLength = 0;
      return;
    }
    DispatchFrame(rx_.Data(), static_cast<std::size_t>(found));
    rx_.Consume(static_cast<std::size_t>(found));
  }
}

// Replies to the MAC-prefixed search: records of a 6-byte MAC and a 47-byte frame.
void ReplyParser::ParseSearchRecords() {
  const std::size_t records = static_cast<std::size_t>(rx_.RxLength) / kSearchRecordBytes;
  for (std::size_t i = 0; i < records; ++i) {
    const std::uint8_t* frame = rx_.Data() + kSearchRecordBytes * i + kMacBytes;
    if (!CrcOk(frame, kSearchFrameBytes)) continue;
    switch (frame[1]) {
      case reg::kFnReadHolding:
        DispatchReply(frame, kSearchFrameBytes);
        builder_.SetReplyOk(1);
        break;
      case reg::kFnWriteSingle:
        Log06H(frame, kSearchFrameBytes);
        builder_.SetReplyOk(1);
        break;
      case reg::kFnWriteMultiple:
        Log10H(frame, kSearchFrameBytes);
        builder_.SetReplyOk(1);
        break;
      default:
        break;
    }
  }
  rx_.RxLength = 0;
}

void ReplyParser::DispatchFrame(const std::uint8_t* frame, std::size_t length) {
  if (length < 2) return;
  const std::uint8_t function = frame[1];
  switch (function) {
    case reg::kFnReadHolding:
      DispatchReply(frame, length);
      builder_.SetReplyOk(1);
      return;
    case reg::kFnWriteSingle:
      Log06H(frame, length);
      builder_.SetReplyOk(1);
      return;
    case reg::kFnWriteMultiple:
      Log10H(frame, length);
      builder_.SetReplyOk(1);
      return;
    case reg::kFnWriteCoils:
    case reg::kFnFirmwareBlock:
    case 0x60:
    case reg::kFnLuaProgramBlock:
    case reg::kFnLuaCommand:
    case 0x66:
    case 0x67:
      builder_.SetReplyOk(1);
      return;
    case reg::kFnWavePush:
      StoreWavePush(frame, length);
      return;
    case 0x83:
    case 0x86:
    case 0x90: {
      char line[32];
      std::snprintf(line, sizeof line, "执行异常 0x%X", function);
      view_.AddCalibLine(line);
      return;
    }
    default:
      return;
  }
}

void ReplyParser::DispatchReply(const std::uint8_t* frame, std::size_t length) {
  if (length < kHeaderBytes) return;
  const RequestContext request = builder_.LastRequest();
  const std::uint16_t r = request.Register;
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
    StoreWaveBlock(state_.Ch1Wave, r - reg::kCh1WaveBlock, r, request.Count, frame, length);
  } else if (InBlockRange(r, reg::kCh2WaveBlock)) {
    if (byte_count != 0) return;
    StoreWaveBlock(state_.Ch2Wave, r - reg::kCh2WaveBlock, r, request.Count, frame, length);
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
  if (wanted > 0 && samples == wanted) builder_.NoteWaveBlockStored(r);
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
  if (start >= wave->size()) return;
  const std::size_t held = (length - kPushHeaderBytes - kCrcBytes) / 4;
  const std::size_t samples = std::min({count, held, wave->size() - start});
  const std::uint8_t* data = frame + kPushHeaderBytes;
  for (std::size_t i = 0; i < samples; ++i) (*wave)[start + i] = ReadFloatBE(data + 4 * i);
}

// One instrument's identity block; a full table ignores the reply altogether.
void ReplyParser::StoreSearchReply(const std::uint8_t* frame) {
  if (state_.DeviceCount >= kDeviceTableSize || state_.DeviceCount < 0) return;
  const std::uint8_t* data = frame + kHeaderBytes;
  DeviceRecord& record = state_.DeviceTable[static_cast<std::size_t>(state_.DeviceCount)];
  std::copy_n(data, record.CpuID.size(), record.CpuID.begin());
  record.HardVer = ReadU16BE(data + 12);
  record.SoftVer = ReadU16BE(data + 14);
  std::copy_n(data + 16, record.Mac.size(), record.Mac.begin());
  std::copy_n(data + 22, record.LocalIP.size(), record.LocalIP.begin());
  std::copy_n(data + 26, record.NetMask.size(), record.NetMask.begin());
  std::copy_n(data + 30, record.GateWay.size(), record.GateWay.begin());
  record.LocalPort = ReadU16BE(data + 34);
  std::copy_n(data + 36, record.SysIP.size(), record.SysIP.begin());
  record.SysPort = ReadU16BE(data + 40);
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
