// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/request_builder.h"

#include <algorithm>
#include <cstring>

#include "core/register_map.h"
#include "link/modbus_frames.h"

namespace velmax {
namespace {

constexpr std::uint8_t kSlave = reg::kSlaveAddress;
constexpr std::size_t kFrameBufferSize = 2048;

using FrameBuffer = std::array<std::uint8_t, kFrameBufferSize>;

// The bytes of a request's first ten that an answer repeating it must carry unchanged.
constexpr std::uint16_t kNamesFunction = 0x0003;  // slave, function
constexpr std::uint16_t kNamesWrite = 0x003F;     // and the first register (coil) and count
constexpr std::uint16_t kNamesRecord = 0x00C3;    // and the record number at 6-7
// 01 15, length byte, 06 00 01, record, valid length: what a header acknowledgement repeats.
constexpr std::size_t kFirmwareHeaderBytes = 10;

void PutHeader(std::uint8_t* frame, std::uint8_t function, std::uint16_t a, std::uint16_t b) {
  frame[0] = kSlave;
  frame[1] = function;
  WriteU16BE(a, frame + 2);
  WriteU16BE(b, frame + 4);
}

}  // namespace

// The frame rules also take an answer that repeats the request, whole or from its start.
void RequestBuilder::SendRepeatable(const std::uint8_t* frame, std::size_t n, std::uint16_t checked,
                                    std::size_t prefix) {
  exchange_.AlsoRepeating(frame, n, checked, prefix);
  sink_.SendFrame(frame, n);
}

void RequestBuilder::Request03H(std::uint16_t reg, std::uint16_t count) {
  exchange_.Record(reg, nullptr, &count, nullptr, 0);
  exchange_.Await(reg::ReadReplyBytes(count),
                  {kSlave, reg::kFnReadHolding, static_cast<std::uint8_t>(2 * count)});
  std::uint8_t frame[8];
  PutHeader(frame, reg::kFnReadHolding, reg, count);
  sink_.SendFrame(frame, AppendCrc(frame, 0, 6));
}

void RequestBuilder::Request06H(std::uint16_t reg, std::uint16_t value) {
  exchange_.Record(reg, &value, nullptr, nullptr, 0);
  exchange_.Await(reg::kEchoReplyBytes,
                  {kSlave, reg::kFnWriteSingle, static_cast<std::uint8_t>((reg) >> 8),
                   static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>((value) >> 8),
                   static_cast<std::uint8_t>(value)});
  std::uint8_t frame[8];
  PutHeader(frame, reg::kFnWriteSingle, reg, value);
  sink_.SendFrame(frame, AppendCrc(frame, 0, 6));
}

void RequestBuilder::Request10H(std::uint16_t reg, std::uint16_t count,
                                const std::uint16_t* words) {
  if (count > kMaxWriteRegisters) return;
  exchange_.Record(reg, nullptr, &count, words, count);
  exchange_.Await(reg::kEchoReplyBytes,
                  {kSlave, reg::kFnWriteMultiple, static_cast<std::uint8_t>((reg) >> 8),
                   static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>((count) >> 8),
                   static_cast<std::uint8_t>(count)});
  FrameBuffer frame;
  PutHeader(frame.data(), reg::kFnWriteMultiple, reg, count);
  frame[6] =
      static_cast<std::uint8_t>(2 * count);  // byte count modulo 256, as the instrument expects
  std::size_t at = 7;
  for (std::uint16_t i = 0; i < count; ++i, at += 2) WriteU16BE(words[i], &frame[at]);
  SendRepeatable(frame.data(), AppendCrc(frame.data(), 0, at), kNamesWrite);
}

void RequestBuilder::Request0FH(std::uint16_t first_coil, std::uint16_t count,
                                const std::uint16_t* elements) {
  if (count > kMaxWriteCoils) return;
  const std::size_t k = (static_cast<std::size_t>(count) + 7) / 8;
  exchange_.Record(first_coil, nullptr, &count, elements, k);
  exchange_.Await(reg::kEchoReplyBytes,
                  {kSlave, reg::kFnWriteCoils, static_cast<std::uint8_t>((first_coil) >> 8),
                   static_cast<std::uint8_t>(first_coil), static_cast<std::uint8_t>((count) >> 8),
                   static_cast<std::uint8_t>(count)});
  FrameBuffer frame;
  PutHeader(frame.data(), reg::kFnWriteCoils, first_coil, count);
  frame[6] = static_cast<std::uint8_t>(k);
  for (std::size_t i = 0; i < k; ++i) frame[7 + i] = static_cast<std::uint8_t>(elements[i]);
  SendRepeatable(frame.data(), AppendCrc(frame.data(), 0, 7 + k), kNamesWrite);
}

void RequestBuilder::Broadcast03H(const MacAddress& mac, std::uint16_t reg, std::uint16_t count) {
  exchange_.Record(reg, nullptr, &count, nullptr, 0);
  // Every instrument answers; each identity reply of the window is taken.
  exchange_.Await(reg::ReadReplyBytes(count),
                  {kSlave, reg::kFnReadHolding, static_cast<std::uint8_t>(2 * count)}, true);
  std::uint8_t frame[14];
  std::copy(mac.begin(), mac.end(), frame);
  PutHeader(frame + 6, reg::kFnReadHolding, reg, count);
  sink_.BroadcastFrame(frame, AppendCrc(frame, 6, 12));
}

void RequestBuilder::Broadcast10H(const MacAddress& mac, std::uint16_t reg, std::uint16_t count,
                                  const std::uint16_t* words) {
  if (count > kMaxBroadcastRegisters) return;
  exchange_.Record(reg, nullptr, &count, words, count);
  exchange_.Await(reg::kEchoReplyBytes,
                  {kSlave, reg::kFnWriteMultiple, static_cast<std::uint8_t>((reg) >> 8),
                   static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>((count) >> 8),
                   static_cast<std::uint8_t>(count)});
  std::uint8_t frame[256];
  std::copy(mac.begin(), mac.end(), frame);
  PutHeader(frame + 6, reg::kFnWriteMultiple, reg, count);
  frame[12] = static_cast<std::uint8_t>(2 * count);
  std::size_t at = 13;
  for (std::uint16_t i = 0; i < count; ++i, at += 2) WriteU16BE(words[i], frame + at);
  sink_.BroadcastFrame(frame, AppendCrc(frame, 6, at));
}

void RequestBuilder::Request64H(std::uint32_t total, std::uint32_t offset, std::uint32_t length,
                                const std::uint8_t* bytes) {
  if (length > kMaxBlockBytes) return;
  exchange_.Await(reg::kLuaReplyBytes, {kSlave, reg::kFnLuaProgramBlock});
  FrameBuffer frame;
  frame[0] = kSlave;
  frame[1] = reg::kFnLuaProgramBlock;
  WriteU32BE(total, &frame[2]);
  WriteU32BE(offset, &frame[6]);
  WriteU32BE(length, &frame[10]);
  if (length) std::memcpy(&frame[14], bytes, length);
  SendRepeatable(frame.data(), AppendCrc(frame.data(), 0, 14 + length), kNamesFunction);
}

void RequestBuilder::Request65H(const std::uint8_t* text, std::uint32_t length) {
  if (length > kMaxBlockBytes) return;
  exchange_.Await(reg::kLuaReplyBytes, {kSlave, reg::kFnLuaCommand});
  FrameBuffer frame;
  frame[0] = kSlave;
  frame[1] = reg::kFnLuaCommand;
  // The instrument reads the length from bits 8-23, a layout its firmware fixes.
  frame[2] = static_cast<std::uint8_t>(length >> 8);
  frame[3] = static_cast<std::uint8_t>(length >> 16);
  if (length) std::memcpy(&frame[4], text, length);
  frame[4 + length] = 0x00;
  SendRepeatable(frame.data(), AppendCrc(frame.data(), 0, 5 + length), kNamesFunction);
}

void RequestBuilder::Request15H(std::uint8_t length_byte, std::uint16_t record,
                                std::uint16_t area_length, std::uint16_t valid,
                                const std::uint8_t* bytes) {
  if (area_length > kMaxFirmwareArea) return;
  // The acknowledgement repeats the record number: only the block in flight counts.
  exchange_.Await(reg::kFirmwareReplyBytes,
                  {kSlave, reg::kFnFirmwareBlock, static_cast<std::uint8_t>((record) >> 8),
                   static_cast<std::uint8_t>(record)});
  FrameBuffer frame{};  // padding past the valid bytes is sent as zeros
  frame[0] = kSlave;
  frame[1] = reg::kFnFirmwareBlock;
  frame[2] = length_byte;
  frame[3] = reg::kFirmwareBlockTag;
  WriteU16BE(reg::kFirmwareRecordType, &frame[4]);
  WriteU16BE(record, &frame[6]);
  WriteU16BE(valid, &frame[8]);
  const std::size_t copied = std::min<std::size_t>(valid, area_length);
  if (copied) std::memcpy(&frame[10], bytes, copied);
  SendRepeatable(frame.data(), AppendCrc(frame.data(), 0, 10 + area_length), kNamesRecord,
                 kFirmwareHeaderBytes);
}

}  // namespace velmax
