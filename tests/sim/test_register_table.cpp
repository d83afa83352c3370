// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's own register table and byte rules, held against the documented addresses
// and frames in literal numbers: neither side of this test borrows from the host program.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/registers.h"
#include "sim/wire_format.h"
#include "sim_bench.h"

namespace norvane {
namespace {

// Checks the simulator's register constants, its CRC and float helpers and its reply lengths
// against plain numbers written out in the tests. The first test compares constants one by one,
// the second works through a known frame and a known float, and the third sends complete requests
// to an in-process instrument. The layers support each other: a wrong constant is named by the
// first test, while the third shows whether the instrument really answers at those addresses. When
// a register is meant to change, the numbers here have to be changed by hand as well.
TEST(SimRegisterTable, HoldsTheDocumentedAddressesAndCounts) {
  struct Row {
    const char* name;
    // 32 bits wide because the table also holds the sector size, 131072, which does not fit in 16.
    std::uint32_t table;
    std::uint32_t documented;
  };
  // Counts given as last - first + 1 keep both end addresses visible: 0xC0E7 - 0xC000 + 1 is 232
  // registers, 0xFF14 - 0xFF00 + 1 is 21.
  const Row rows[] = {
      {"slave address", regs::kSlaveAddress, 0x01},
      {"03H", regs::kFnReadHolding, 0x03},
      {"06H", regs::kFnWriteSingle, 0x06},
      {"0FH", regs::kFnWriteCoils, 0x0F},
      {"10H", regs::kFnWriteMultiple, 0x10},
      {"firmware block", regs::kFnFirmwareBlock, 0x15},
      {"Lua program block", regs::kFnLuaProgramBlock, 0x64},
      {"Lua command", regs::kFnLuaCommand, 0x65},
      {"exception bit", regs::kExceptionBit, 0x80},
      {"coils", regs::kCoilCount, 10},
      {"status block", regs::kStatusBlock, 0x0008},
      {"status block count", regs::kStatusBlockCount, 24},
      {"raw readings", regs::kRawReadings, 0x0040},
      {"raw readings count", regs::kRawReadingsCount, 18},
      {"voltage DAC code", regs::kDacVoltCode, 0x0080},
      {"voltage output mV", regs::kDacVoltMv, 0x0081},
      {"current DAC code", regs::kDacCurrCode, 0x0082},
      {"current output uA", regs::kDacCurrUa, 0x0083},
      {"TVCC code", regs::kTvccCode, 0x0084},
      {"TVCC mV", regs::kTvccMv, 0x0085},
      {"generator block", regs::kGeneratorBlock, 0x0100},
      {"D0 setting", regs::kDioSetting0, 0x0140},
      {"D lines", regs::kDioLineCount, 10},
      {"clock", regs::kClock, 0x0180},
      {"clock count", regs::kClockCount, 6},
      {"acquisition block", regs::kAcquisitionBlock, 0x01FF},
      {"CH1 coupling", regs::kCh1Coupling, 0x0200},
      {"CH2 coupling", regs::kCh2Coupling, 0x0201},
      {"CH1 range", regs::kCh1Range, 0x0202},
      {"CH2 range", regs::kCh2Range, 0x0203},
      {"sample rate", regs::kSampleRate, 0x0206},
      {"capture depth", regs::kCaptureDepth, 0x0207},
      {"trigger level", regs::kTriggerLevel, 0x0208},
      {"trigger position", regs::kTriggerPosition, 0x0209},
      {"trigger mode", regs::kTriggerMode, 0x020A},
      {"trigger channel", regs::kTriggerChannel, 0x020B},
      {"trigger edge", regs::kTriggerEdge, 0x020C},
      {"channel enable", regs::kChannelEnable, 0x020D},
      {"acquisition run", regs::kAcquisitionRun, 0x020E},
      {"current range", regs::kCurrentRange, 0x0211},
      {"read-out start", regs::kStartReadout, 0x021C},
      {"CH1 wave blocks", regs::kCh1WaveBlock, 0x2000},
      {"CH2 wave blocks", regs::kCh2WaveBlock, 0x4000},
      {"wave blocks per channel", regs::kWaveBlockSpan, 0x0200},
      {"samples per block", regs::kSamplesPerBlock, 256},
      {"calibration switch", regs::kCalibSwitch, 0xBFFF},
      {"calibration initialise", regs::kCalibSwitchInitialise, 0x5AA5},
      {"calibration block", regs::kCalibBlock, 0xC000},
      {"calibration block count", regs::kCalibBlockCount, 0xC0E7 - 0xC000 + 1},
      {"identity block", regs::kIdentityBlock, 0xFF00},
      {"identity block count", regs::kIdentityBlockCount, 0xFF14 - 0xFF00 + 1},
      {"network settings", regs::kNetworkSettings, 0xFF0B},
      {"network settings count", regs::kNetworkSettingsCount, 0xFF14 - 0xFF0B + 1},
      {"reset", regs::kReset, 0xFF7F},
      {"reset the processor", regs::kResetProcessor, 1},
      {"enter the boot loader", regs::kEnterBootLoader, 2},
      {"presence probe", regs::kPresence, 0xFF86},
      {"image description", regs::kImageDescription, 0xFF88},
      {"image description count", regs::kImageDescriptionCount, 0xFF8C - 0xFF88 + 1},
      {"erase sector", regs::kEraseSector, 0xFF8D},
      {"transfer end", regs::kTransferEnd, 0xFF8E},
      {"sector bytes", regs::kSectorBytes, 131072},
      {"firmware block bytes", regs::kFirmwareBlockBytes, 512},
  };
  // EXPECT rather than ASSERT, so one run lists every row that differs, each by its name.
  for (const Row& row : rows) EXPECT_EQ(row.table, row.documented) << row.name;
}

TEST(SimRegisterTable, TheCrcIsTheDocumentedOne) {
  // The two trailing zeros are room for the CRC, which AppendCrc16 writes behind the 6 bytes it
  // covers; the result 8 is the new length.
  std::vector<std::uint8_t> frame = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0, 0};
  EXPECT_EQ(AppendCrc16(frame.data(), 0, 6), 8u);
  // The CRC goes out low byte first, unlike the register values: 0x0A84 is sent as 84 0A.
  EXPECT_EQ(frame[6], 0x84);
  EXPECT_EQ(frame[7], 0x0A);
  EXPECT_TRUE(CrcIntact(frame.data(), frame.size()));
  // A single flipped bit must be enough to make the check fail.
  frame[7] ^= 1;
  EXPECT_FALSE(CrcIntact(frame.data(), frame.size()));
  // High byte first: 0x40533333 has the exponent 128 and the fraction 0.65, which gives 1.65 * 2 =
  // 3.3.
  const std::uint8_t single[4] = {0x40, 0x53, 0x33, 0x33};  // 3.3
  EXPECT_FLOAT_EQ(FloatAt(single), 3.3f);
  EXPECT_EQ(FloatWord(3.3f), 0x40533333u);
}

// Requests spelled out by their documented addresses: the instrument answers each with the
// documented length, so a register moved in its table fails here.
TEST(SimRegisterTable, AnswersTheDocumentedRequestsWithTheDocumentedLengths) {
  struct Case {
    std::vector<std::uint8_t> request;  // without the CRC
    std::size_t reply_bytes;
  };
  // A read is answered with 5 bytes plus 2 per register, so 0x18 registers give 5 + 48 = 53; a
  // single write is answered with 8 bytes. Wave blocks are numbered by address: 0x4003 is block 3
  // of CH2, although each block holds 512 registers.
  const Case cases[] = {
      {{0x01, 0x03, 0x00, 0x08, 0x00, 0x18}, 5 + 48},    // status block
      {{0x01, 0x03, 0x00, 0x40, 0x00, 0x12}, 5 + 36},    // raw readings
      {{0x01, 0x06, 0x02, 0x1C, 0x00, 0x01}, 8},         // start a read-out
      {{0x01, 0x03, 0x20, 0x00, 0x02, 0x00}, 5 + 1024},  // CH1 block 0
      {{0x01, 0x03, 0x40, 0x03, 0x02, 0x00}, 5 + 1024},  // CH2 block 3
      {{0x01, 0x03, 0xC0, 0x00, 0x00, 0xE8}, 5 + 464},   // calibration block
      {{0x01, 0x03, 0xFF, 0x00, 0x00, 0x15}, 47},        // identity block
      {{0x01, 0x06, 0x00, 0x81, 0x04, 0xD2}, 8},         // 1234 mV on the DC output
      {{0x01, 0x03, 0x01, 0x80, 0x00, 0x06}, 5 + 12},    // clock
  };
  // One instrument serves all cases in order, so the effects of earlier requests are still there
  // for later ones.
  testing::SimBench sim;
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> frame = testing::WithCrc(c.request);
    const std::vector<std::uint8_t> reply = sim.instrument.HandleFrame(frame.data(), frame.size());
    sim.instrument.RunPendingWork();
    // An ASSERT, because the next check reads reply[1] and an empty reply must stop the test
    // before that.
    ASSERT_GE(reply.size(), 2u) << std::hex << int{c.request[2]} << int{c.request[3]};
    // A refusal would come back with 0x80 added to the function code, so this tells an exception
    // from a real answer before the length is compared.
    EXPECT_EQ(reply[1], c.request[1]) << std::hex << int{c.request[2]} << int{c.request[3]};
    EXPECT_EQ(reply.size(), c.reply_bytes) << std::hex << int{c.request[2]} << int{c.request[3]};
    EXPECT_TRUE(CrcIntact(reply.data(), reply.size()));
  }
}

}  // namespace
}  // namespace norvane
