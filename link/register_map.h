// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's registers and functions as the whole program names them. The instrument
// answers as slave 1; 03H reads, 06H/10H write holding registers, 0FH writes coils.
#pragma once

#include <cstdint>

namespace velmax::reg {

constexpr std::uint8_t kSlaveAddress = 0x01;

// Function codes, the standard ones and the instrument's own.
constexpr std::uint8_t kFnReadHolding = 0x03;
constexpr std::uint8_t kFnWriteSingle = 0x06;
constexpr std::uint8_t kFnWriteCoils = 0x0F;
constexpr std::uint8_t kFnWriteMultiple = 0x10;
constexpr std::uint8_t kFnFirmwareBlock = 0x15;
constexpr std::uint8_t kFnWavePush = 0x61;
constexpr std::uint8_t kFnLuaProgramBlock = 0x64;
constexpr std::uint8_t kFnLuaCommand = 0x65;

constexpr std::uint16_t kCoilCount = 10;  // coils 0-9: outputs Y0-Y9

// Status poll.
constexpr std::uint16_t kStatusBlock = 0x0008;  // DioWords[4], then 10 singles
constexpr std::uint16_t kStatusBlockCount = 24;
constexpr std::uint16_t kRawReadings = 0x0040;  // 9 singles
constexpr std::uint16_t kRawReadingsCount = 18;

// Outputs.
constexpr std::uint16_t kDacVoltCode = 0x0080;   // raw DAC code, voltage output (calibration)
constexpr std::uint16_t kDacVoltMv = 0x0081;     // DC voltage output, mV
constexpr std::uint16_t kDacCurrCode = 0x0082;   // raw DAC code, current output (calibration)
constexpr std::uint16_t kDacCurrUa = 0x0083;     // DC current output, uA
constexpr std::uint16_t kTvccCode = 0x0084;      // raw TVCC setting code (calibration)
constexpr std::uint16_t kTvccMv = 0x0085;        // TVCC output voltage, mV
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

// Wave blocks: 512 registers = 256 singles each.
constexpr std::uint16_t kCh1WaveBlock = 0x2000;
constexpr std::uint16_t kCh2WaveBlock = 0x4000;
constexpr std::uint16_t kWaveBlockSpan = 0x0200;  // block registers 0x2000-0x21FF, 0x4000-0x41FF
constexpr std::uint16_t kWaveBlockRegisters = 512;
constexpr std::uint16_t kSamplesPerBlock = 256;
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

// Transport.
constexpr std::uint16_t kDefaultUdpPort = 30010;
constexpr std::uint16_t kPrintPort = 777;
constexpr std::uint32_t kSerialBaud = 2000000;

}  // namespace velmax::reg
