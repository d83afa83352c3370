// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's own register table: the addresses and counts it answers to, as its
// firmware documents them. Kept apart from the host program's map on purpose, so that a
// wrong number on either side shows as a disagreement between the two.
#pragma once

#include <cstdint>

namespace norvane::regs {

constexpr std::uint8_t kSlaveAddress = 1;  // this instrument's slave address

// Function codes the instrument serves.
constexpr std::uint8_t kFnReadHolding = 3;
constexpr std::uint8_t kFnWriteSingle = 6;
constexpr std::uint8_t kFnWriteCoils = 15;
constexpr std::uint8_t kFnWriteMultiple = 16;
constexpr std::uint8_t kFnFirmwareBlock = 21;     // 15H: one block of a firmware image
constexpr std::uint8_t kFnLuaProgramBlock = 100;  // 64H: a piece of a Lua program
constexpr std::uint8_t kFnLuaCommand = 101;       // 65H: a Lua command line
constexpr std::uint8_t kExceptionBit = 128;       // set in the function code of a refusal

constexpr std::uint16_t kCoilCount = 10;  // outputs Y0-Y9

// Live readings: the digital words and ten singles, then nine raw converter singles.
constexpr std::uint16_t kStatusBlock = 8;
constexpr std::uint16_t kStatusBlockCount = 4 + 2 * 10;
constexpr std::uint16_t kRawReadings = 64;
constexpr std::uint16_t kRawReadingsCount = 2 * 9;

// DC outputs (word per register).
constexpr std::uint16_t kDacVoltCode = 128;  // raw converter code of the voltage output
constexpr std::uint16_t kDacVoltMv = 129;    // voltage output, mV
constexpr std::uint16_t kDacCurrCode = 130;  // raw converter code of the current output
constexpr std::uint16_t kDacCurrUa = 131;    // current output, uA
constexpr std::uint16_t kTvccCode = 132;     // raw TVCC code
constexpr std::uint16_t kTvccMv = 133;       // TVCC, mV

constexpr std::uint16_t kGeneratorBlock = 256;  // ten words, 256-265

constexpr std::uint16_t kDioSetting0 = 320;  // D0-D9 at 320-329
constexpr std::uint16_t kDioLineCount = 10;

constexpr std::uint16_t kClock = 384;  // year, month, day, hour, minute, second: 384-389
constexpr std::uint16_t kClockCount = 6;

// Acquisition: the sixteen-word block 511-526, and its words written alone.
constexpr std::uint16_t kAcquisitionBlock = 511;  // word 0: measuring mode
constexpr std::uint16_t kCh1Coupling = 512;       // 0 AC, 1 DC
constexpr std::uint16_t kCh2Coupling = 513;
constexpr std::uint16_t kCh1Range = 514;  // range index 0-7
constexpr std::uint16_t kCh2Range = 515;
constexpr std::uint16_t kSampleRate = 518;
constexpr std::uint16_t kCaptureDepth = 519;
constexpr std::uint16_t kTriggerLevel = 520;     // 0-65535
constexpr std::uint16_t kTriggerPosition = 521;  // 0-100 %
constexpr std::uint16_t kTriggerMode = 522;      // 0 auto, 1 normal, 2 single
constexpr std::uint16_t kTriggerChannel = 523;   // 0 CH1, 1 CH2
constexpr std::uint16_t kTriggerEdge = 524;      // 0 falling, 1 rising
constexpr std::uint16_t kChannelEnable = 525;    // bit 0 CH1, bit 1 CH2
constexpr std::uint16_t kAcquisitionRun = 526;   // 0 stop; the block's last word, 1 run
constexpr std::uint16_t kCurrentRange = 529;     // 0 the 120 mA range, 1 the 1.2 A range
constexpr std::uint16_t kStartReadout = 540;     // 1: hand the capture to the wave blocks

// Wave blocks: block n of a channel holds its samples 256 n to 256 n + 255 as singles, read
// as 512 registers at 8192 + n (CH1) or 16384 + n (CH2), n below 512.
constexpr std::uint16_t kCh1WaveBlock = 8192;
constexpr std::uint16_t kCh2WaveBlock = 16384;
constexpr std::uint16_t kWaveBlockSpan = 512;
constexpr std::uint16_t kSamplesPerBlock = 256;

// Calibration.
constexpr std::uint16_t kCalibSwitch = 49151;            // 1 open, 0 close
constexpr std::uint16_t kCalibSwitchInitialise = 23205;  // the theoretical parameters
constexpr std::uint16_t kCalibBlock = 49152;             // 232 words, 49152-49383
constexpr std::uint16_t kCalibBlockCount = 232;

// Identity (21 words, 65280-65300) and the network settings at its end (65291-65300).
constexpr std::uint16_t kIdentityBlock = 65280;
constexpr std::uint16_t kIdentityBlockCount = 21;
constexpr std::uint16_t kNetworkSettings = 65291;
constexpr std::uint16_t kNetworkSettingsCount = 10;

// Reset and the boot loader's registers.
constexpr std::uint16_t kReset = 65407;
constexpr std::uint16_t kResetProcessor = 1;
constexpr std::uint16_t kEnterBootLoader = 2;
constexpr std::uint16_t kPresence = 65414;          // any answer: the loader is there
constexpr std::uint16_t kImageDescription = 65416;  // five words, 65416-65420
constexpr std::uint16_t kImageDescriptionCount = 5;
constexpr std::uint16_t kEraseSector = 65421;
constexpr std::uint16_t kTransferEnd = 65422;
constexpr std::uint32_t kSectorBytes = 128 * 1024;
constexpr std::uint16_t kFirmwareBlockBytes = 512;

}  // namespace norvane::regs
