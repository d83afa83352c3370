// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's registers and functions as the whole program names them. The instrument
// answers as slave 1; 03H reads, 06H/10H write holding registers, 0FH writes coils.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmax::reg {

constexpr std::uint8_t kSlaveAddress = 0x01;

// Function codes, the standard ones and the instrument's own. The frame-length rules know
// the four standard ones the program never sends too.
constexpr std::uint8_t kFnReadCoils = 0x01;
constexpr std::uint8_t kFnReadDiscreteInputs = 0x02;
constexpr std::uint8_t kFnReadInput = 0x04;
constexpr std::uint8_t kFnWriteSingleCoil = 0x05;
constexpr std::uint8_t kFnReadHolding = 0x03;
constexpr std::uint8_t kFnWriteSingle = 0x06;
constexpr std::uint8_t kFnWriteCoils = 0x0F;
constexpr std::uint8_t kFnWriteMultiple = 0x10;
constexpr std::uint8_t kFnFirmwareBlock = 0x15;
constexpr std::uint8_t kFnWavePush = 0x61;
constexpr std::uint8_t kFnLuaProgramBlock = 0x64;
constexpr std::uint8_t kFnLuaCommand = 0x65;
// Acknowledgements the instrument may send of its own; taken as answers, never decoded.
constexpr std::uint8_t kFnInstrument60 = 0x60;
constexpr std::uint8_t kFnInstrument66 = 0x66;
constexpr std::uint8_t kFnInstrument67 = 0x67;
// An exception reply carries the request's function with this bit set, then one code byte.
constexpr std::uint8_t kExceptionBit = 0x80;

// Lengths of the fixed replies: 06H, 0FH and 10H echo six bytes plus the CRC; 64H and 65H
// answer slave, function, status; 15H echoes the record number; an exception is five bytes.
constexpr std::uint16_t kEchoReplyBytes = 8;
constexpr std::uint16_t kLuaReplyBytes = 5;
constexpr std::uint16_t kFirmwareReplyBytes = 6;
constexpr std::uint16_t kExceptionReplyBytes = 5;
// A 03H reply: slave, function, byte count, 2 bytes per register, CRC.
constexpr std::uint32_t ReadReplyBytes(std::uint16_t count) { return 5u + 2u * count; }

constexpr std::uint16_t kCoilCount = 10;  // coils 0-9: outputs Y0-Y9

// Status poll.
constexpr std::uint16_t kStatusBlock = 0x0008;  // DioWords[4], then 10 singles
constexpr std::uint16_t kStatusBlockCount = 24;
constexpr std::uint16_t kRawReadings = 0x0040;  // 9 singles
constexpr std::uint16_t kRawReadingsCount = 18;

// Outputs.
constexpr std::uint16_t kDacVoltCode = 0x0080;     // raw DAC code, voltage output (calibration)
constexpr std::uint16_t kDacVoltMv = 0x0081;       // DC voltage output, mV
constexpr std::uint16_t kDacCurrCode = 0x0082;     // raw DAC code, current output (calibration)
constexpr std::uint16_t kDacCurrUa = 0x0083;       // DC current output, uA
constexpr std::uint16_t kTvccCode = 0x0084;        // raw TVCC setting code (calibration)
constexpr std::uint16_t kTvccMv = 0x0085;          // TVCC output voltage, mV
constexpr std::uint16_t kGeneratorBlock = 0x0100;  // 10 registers
constexpr std::uint16_t kGeneratorBlockCount = 10;

// Digital lines D0-D9: one holding register per line.
constexpr std::uint16_t kDioSetting0 = 0x0140;
constexpr std::uint16_t kDioLineCount = 10;

// Clock: year, month, day, hour, minute, second.
constexpr std::uint16_t kClock = 0x0180;
constexpr std::uint16_t kClockCount = 6;

// Acquisition.
constexpr std::uint16_t kAcquisitionBlock = 0x01FF;  // 16 registers, 0x01FF-0x020E
constexpr std::uint16_t kAcquisitionBlockCount = 16;
constexpr std::uint16_t kCh1Coupling = 0x0200;  // 0 AC, 1 DC
constexpr std::uint16_t kCh2Coupling = 0x0201;
constexpr std::uint16_t kCh1Range = 0x0202;  // range index 0-7
constexpr std::uint16_t kCh2Range = 0x0203;
constexpr std::uint16_t kSampleRate = 0x0206;
constexpr std::uint16_t kCaptureDepth = 0x0207;
constexpr std::uint16_t kAcquisitionRun = 0x020E;  // 0 stops, 1 runs
constexpr std::uint16_t kCurrentRange = 0x0211;    // 0 "120mA", 1 "1.2A"
constexpr std::uint16_t kStartReadout = 0x021C;    // 1 starts a wave read-out
// Trigger and channels, inside the acquisition block.
constexpr std::uint16_t kTriggerLevel = 0x0208;     // 0-65535 over the range
constexpr std::uint16_t kTriggerPosition = 0x0209;  // 0-100 % of the capture
constexpr std::uint16_t kTriggerMode = 0x020A;      // 0 auto, 1 normal, 2 single
constexpr std::uint16_t kTriggerChannel = 0x020B;   // 0 CH1, 1 CH2
constexpr std::uint16_t kTriggerEdge = 0x020C;      // 0 falling, 1 rising
constexpr std::uint16_t kChannelEnable = 0x020D;    // bit 0 CH1, bit 1 CH2

// Wave blocks: 512 registers = 256 singles each.
constexpr std::uint16_t kCh1WaveBlock = 0x2000;
constexpr std::uint16_t kCh2WaveBlock = 0x4000;
constexpr std::uint16_t kWaveBlockSpan = 0x0200;  // block registers 0x2000-0x21FF, 0x4000-0x41FF
constexpr std::uint16_t kWaveBlockRegisters = 512;
constexpr std::uint16_t kSamplesPerBlock = 256;
// A capture is read as at most 0x200 blocks per channel: that is the one ceiling of the
// capture length. The channel buffers keep the instrument's 262144 samples for pushed runs.
constexpr std::uint32_t kMaxCaptureSamples = kWaveBlockSpan * kSamplesPerBlock;  // 131072
constexpr std::uint32_t kWaveBufferSamples = 262144;

// Calibration.
constexpr std::uint16_t kCalibSwitch = 0xBFFF;  // 1 open, 0 close, 0x5AA5 theoretical values
constexpr std::uint16_t kCalibSwitchOpen = 1;
constexpr std::uint16_t kCalibSwitchClose = 0;
constexpr std::uint16_t kCalibSwitchInitialise = 0x5AA5;
constexpr std::uint16_t kCalibBlock = 0xC000;  // 232 registers, 0xC000-0xC0E7
constexpr std::uint16_t kCalibBlockCount = 232;

// Identity and network settings, reached by MAC-prefixed broadcasts.
constexpr std::uint16_t kIdentityBlock = 0xFF00;
constexpr std::uint16_t kIdentityBlockCount = 21;
// Offsets in the identity block's 42 data bytes.
namespace identity {
constexpr std::size_t kCpuId = 0;  // 12 bytes
constexpr std::size_t kHardVer = 12;
constexpr std::size_t kSoftVer = 14;
constexpr std::size_t kMac = 16;  // 6 bytes
constexpr std::size_t kLocalIp = 22;
constexpr std::size_t kNetMask = 26;
constexpr std::size_t kGateway = 30;
constexpr std::size_t kLocalPort = 34;
constexpr std::size_t kSysIp = 36;
constexpr std::size_t kSysPort = 40;
}  // namespace identity
// A search reply over UDP may come as records of a 6-byte MAC and the 47-byte 03H reply.
constexpr std::size_t kMacBytes = 6;
constexpr std::size_t kIdentityReplyBytes = 5 + 2 * 21;  // 47
constexpr std::uint16_t kNetworkSettings = 0xFF0B;
constexpr std::uint16_t kNetworkSettingsCount = 10;

// Maintenance and firmware upgrade.
constexpr std::uint16_t kReset = 0xFF7F;  // 1 reset the processor, 2 enter the boot loader
constexpr std::uint16_t kResetProcessor = 1;
constexpr std::uint16_t kEnterBootLoader = 2;
constexpr std::uint16_t kPresence = 0xFF86;
constexpr std::uint16_t kImageDescription = 0xFF88;  // 5 registers
constexpr std::uint16_t kImageDescriptionCount = 5;
constexpr std::uint16_t kEraseSector = 0xFF8D;  // 128 KB sectors
constexpr std::uint16_t kTransferEnd = 0xFF8E;
constexpr std::uint32_t kSectorBytes = 131072;
constexpr std::uint16_t kFirmwareBlockBytes = 512;
constexpr std::uint8_t kFirmwareLengthByte = 0x0C;
// Bytes 3-5 of every firmware block: 06, then record type 00 01.
constexpr std::uint8_t kFirmwareBlockTag = 0x06;
constexpr std::uint16_t kFirmwareRecordType = 0x0001;
// The image description's second word, as the boot loader expects it.
constexpr std::uint16_t kImageDescriptionTarget = 0x0802;

// Transport.
constexpr std::uint16_t kDefaultUdpPort = 30010;
constexpr std::uint16_t kPrintPort = 777;
constexpr std::uint32_t kSerialBaud = 2000000;

}  // namespace velmax::reg

namespace velmax {

// Largest counts whose frames fit the builders' buffers.
constexpr std::uint16_t kMaxWriteRegisters = 1019;     // 10H: 9 + 2 * 1019 = 2047 bytes
constexpr std::uint16_t kMaxWriteCoils = 2040;         // 0FH: byte count held in one byte
constexpr std::uint16_t kMaxBroadcastRegisters = 120;  // MAC-prefixed 10H within 255 bytes
constexpr std::uint32_t kMaxBlockBytes = 2032;         // 64H and 65H payloads
constexpr std::uint16_t kMaxFirmwareArea = 2036;       // 15H: 12 + area within 2048 bytes

}  // namespace velmax
