// SPDX-License-Identifier: GPL-3.0-or-later
// The serial wire's pacing and the faults aimed at chosen requests, without I/O.
#include <gtest/gtest.h>

#include "core/register_map.h"
#include "link/modbus_frames.h"
#include "link/request_builder.h"
#include "sim/aimed_faults.h"
#include "sim/options.h"
#include "sim/wire_pacer.h"
#include "tests/support/recording_sink.h"

namespace norvane {
namespace {

namespace reg = velmax::reg;

// The rate counts bytes per second, so 200000 gives 1000000 / 200000 = 5 us a byte. A piece is due
// when its last byte has crossed the wire, not its first: for a reply ready at 1000 us the first
// 64 bytes are due at 1320 us and the last 5 at 1000 + 5 * 1029 = 6145 us.
TEST(SimWirePacer, CutsRepliesIntoPiecesNoEarlierThanTheWireCarriesThemOneAfterTheOther) {
  WireSettings usb;
  usb.rate = 200000;  // 5 us a byte
  usb.piece = 64;
  WirePacer pacer(usb, 1);
  const std::vector<WirePiece> block = pacer.Schedule(1029, 1000);
  ASSERT_EQ(block.size(), 17u);  // 16 full packets and 5 bytes
  for (std::size_t i = 0; i < block.size(); ++i) {
    EXPECT_EQ(block[i].begin, 64 * i);
    EXPECT_EQ(block[i].end, std::min<std::size_t>(1029, 64 * (i + 1)));
    EXPECT_EQ(block[i].due_us, 1000 + 5 * block[i].end) << i;
  }
  // The next reply, though ready earlier, waits for the wire.
  const std::vector<WirePiece> echo = pacer.Schedule(8, 2000);
  // The wire stays busy until 6145 us, so these 8 bytes start then and not at 2000 us; they are
  // due at 6185 us. The pacer carries that busy time from one call to the next.
  ASSERT_EQ(echo.size(), 1u);
  EXPECT_EQ(echo[0].due_us, block.back().due_us + 40);
  pacer.Reset();
  // Reset forgets the busy time: the reply starts at its own ready time, 100 us, and takes 8 * 5
  // us.
  EXPECT_EQ(pacer.Schedule(8, 100)[0].due_us, 140u);

  // Gaps between packets, drawn from their range; none after the last piece.
  usb.gap_min_us = 1000;
  usb.gap_max_us = 5000;
  WirePacer gapped(usb, 9);
  const std::vector<WirePiece> pieces = gapped.Schedule(1029, 0);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    // The gap is drawn, so only its bounds can be checked. The piece's own wire time comes on top
    // of it: 320 us for a full piece gives 1320 to 5320 us, and 25 us for the last 5 bytes gives
    // 1025 to 5025 us.
    const std::uint64_t between = pieces[i].due_us - pieces[i - 1].due_us;
    EXPECT_GE(between, 1000u + 5 * (pieces[i].end - pieces[i].begin));
    EXPECT_LE(between, 5000u + 5 * (pieces[i].end - pieces[i].begin));
  }

  // Without pacing a reply goes out whole at once; paced without a piece size, in 1 ms worth.
  WirePacer instant(WireSettings{}, 1);
  ASSERT_EQ(instant.Schedule(469, 50).size(), 1u);
  // This is the second reply ready at 50 us on the same pacer. It is still due at 50 us, so an
  // unpaced reply takes up no wire time.
  EXPECT_EQ(instant.Schedule(469, 50)[0].due_us, 50u);
  WireSettings paced;
  paced.rate = 200000;
  WirePacer by_ms(paced, 1);
  EXPECT_EQ(by_ms.Schedule(469, 0).size(), 3u);  // 200 + 200 + 69 bytes
}

TEST(SimAimedFaults, ParsesTheCommandLineForm) {
  struct Case {
    const char* text;
    AimedFaultKind kind;
    std::uint32_t value;
    int function;
    int first_register;
    std::uint32_t nth;
  };
  // A filter left out reads -1 for function and register, and 0 for nth. A bare late means 1500
  // and a bare stray 0xFF. The function is read as hex with or without a prefix, so fn=15 is 0x15,
  // while a register without a prefix is decimal: 49152 is 0xC000.
  const Case good[] = {
      {"late", AimedFaultKind::kLate, 1500, -1, -1, 0},
      {"late:250@fn=06", AimedFaultKind::kLate, 250, 0x06, -1, 0},
      {"double@reg=0x2000,nth=3", AimedFaultKind::kDouble, 0, -1, 0x2000, 3},
      {"bytecount@fn=0x03,reg=49152", AimedFaultKind::kByteCount, 0, 0x03, 0xC000, 0},
      {"stray:0x7E@nth=1", AimedFaultKind::kStray, 0x7E, -1, -1, 1},
      {"stray", AimedFaultKind::kStray, 0xFF, -1, -1, 0},
      {"exception:6@fn=15", AimedFaultKind::kException, 6, 0x15, -1, 0},
      {"drop@fn=15,nth=3", AimedFaultKind::kDrop, 0, 0x15, -1, 3},
  };
  for (const Case& c : good) {
    // A fresh fault for each case keeps values parsed earlier from satisfying the checks.
    AimedFault fault;
    std::string error;
    ASSERT_TRUE(ParseAimedFault(c.text, &fault, &error)) << c.text << ": " << error;
    EXPECT_EQ(fault.kind, c.kind) << c.text;
    EXPECT_EQ(fault.value, c.value) << c.text;
    EXPECT_EQ(fault.function, c.function) << c.text;
    EXPECT_EQ(fault.first_register, c.first_register) << c.text;
    EXPECT_EQ(fault.nth, c.nth) << c.text;
  }
  // Out of range are 256 and 300 for a byte, and 70000 for a 16-bit register. nth counts from 1,
  // so a typed 0 is refused and cannot be confused with the 0 that stands for no count.
  for (const char* bad : {"slow", "late:x", "stray:256", "exception:300", "double@fn=1G",
                          "double@reg=70000", "double@nth=0", "double@who=1", "late:-5"}) {
    AimedFault fault;
    std::string error;
    EXPECT_FALSE(ParseAimedFault(bad, &fault, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

std::vector<std::uint8_t> Frame(std::vector<std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  // Room for the two CRC bytes must exist before AppendCrc, which gets a bare pointer and cannot
  // grow the vector. n keeps the length without them.
  bytes.resize(n + 2);
  velmax::AppendCrc(bytes.data(), 0, n);
  return bytes;
}

TEST(SimAimedFaults, HitOnlyTheirTargetAndShapeTheReply) {
  velmax::testing::RecordingSink sink;
  velmax::ExchangeInFlight in_flight;
  velmax::RequestBuilder host(sink, in_flight);
  host.Request03H(reg::kCh1WaveBlock, 512);
  host.Request03H(reg::kStatusBlock, reg::kStatusBlockCount);
  host.Request06H(reg::kDacVoltMv, 100);
  // The frames come from the host's own request builder and are picked by the order of the
  // requests above.
  const auto block = sink.Frames()[0].bytes;
  const auto status = sink.Frames()[1].bytes;
  const auto write = sink.Frames()[2].bytes;

  AimedFault twice_second_block;
  twice_second_block.kind = AimedFaultKind::kDouble;
  twice_second_block.first_register = reg::kCh1WaveBlock;
  twice_second_block.nth = 2;
  AimedFault refuse_writes;
  refuse_writes.kind = AimedFaultKind::kException;
  refuse_writes.value = 6;
  refuse_writes.function = reg::kFnWriteSingle;
  // Both faults live in one object that counts matches across Decide calls, so the order of the
  // calls below matters.
  AimedFaults faults({twice_second_block, refuse_writes});

  EXPECT_FALSE(faults.Decide(block.data(), block.size()).twice);
  EXPECT_FALSE(faults.Decide(status.data(), status.size()).twice);  // not counted
  EXPECT_TRUE(faults.Decide(block.data(), block.size()).twice);
  EXPECT_FALSE(faults.Decide(block.data(), block.size()).twice);  // only the 2nd
  const AimedDecision refused = faults.Decide(write.data(), write.size());
  EXPECT_EQ(refused.exception, 6);
  // The refusal is built from the request alone, as the reply passed in is empty: function 0x06
  // with the top bit set is 0x86, followed by code 6 and a new CRC.
  EXPECT_EQ(AimedFaults::Shape(refused, write.data(), write.size(), {}), Frame({0x01, 0x86, 0x06}));

  // A wrong byte count in an intact frame; a stray byte in front; a reply with a MAC keeps it.
  const std::vector<std::uint8_t> reply = Frame({0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02});
  AimedDecision wrong;
  wrong.wrong_count = true;
  // The count goes from 4 to 6 while the four data bytes stay. The CRC is computed over the
  // changed count, so only the count betrays the fault.
  EXPECT_EQ(AimedFaults::Shape(wrong, status.data(), status.size(), reply),
            Frame({0x01, 0x03, 0x06, 0x00, 0x01, 0x00, 0x02}));
  AimedDecision stray;
  stray.stray = 0x7E;
  std::vector<std::uint8_t> behind = reply;
  behind.insert(behind.begin(), 0x7E);
  EXPECT_EQ(AimedFaults::Shape(stray, status.data(), status.size(), reply), behind);
  const std::vector<std::uint8_t> mac = {0x02, 0x4E, 0x56, 0x00, 0x00, 0x01};
  std::vector<std::uint8_t> search = mac;
  const auto plain = Frame({0x01, 0x03, 0xFF, 0x00, 0x00, 0x15});
  search.insert(search.end(), plain.begin(), plain.end());
  AimedDecision busy;
  busy.exception = 4;
  std::vector<std::uint8_t> expected = mac;
  // The CRC covers the refusal only, because the six MAC bytes are put in front after it is
  // computed.
  const auto refusal = Frame({0x01, 0x83, 0x04});
  expected.insert(expected.end(), refusal.begin(), refusal.end());
  EXPECT_EQ(AimedFaults::Shape(busy, search.data(), search.size(), {}), expected);
}

TEST(SimOptions, ParsesPacingFaultsAndUnplug) {
  SimOptions options;
  std::string error;
  ASSERT_TRUE(ParseOptions(
      {"--rate", "200000", "--piece", "64", "--gap", "1-5", "--fault", "late:300@fn=06", "--fault",
       "stray@nth=2", "--unplug-after", "2.5", "--unplug-for", "0.75"},
      &options, &error))
      << error;
  EXPECT_EQ(options.wire.rate, 200000u);
  EXPECT_EQ(options.wire.piece, 64u);
  // Gaps are typed in milliseconds and kept in microseconds; the unplug times below are typed in
  // seconds and kept in milliseconds, so 2.5 becomes 2500.
  EXPECT_EQ(options.wire.gap_min_us, 1000u);
  EXPECT_EQ(options.wire.gap_max_us, 5000u);
  // Repeated --fault options add up in the order given, and the size must hold before the elements
  // are read.
  ASSERT_EQ(options.aimed.size(), 2u);
  EXPECT_EQ(options.aimed[0].kind, AimedFaultKind::kLate);
  EXPECT_EQ(options.aimed[1].nth, 2u);
  EXPECT_EQ(options.unplug_after_ms, 2500u);
  EXPECT_EQ(options.unplug_for_ms, 750u);
  SimOptions fixed_gap;
  // A single number sets both ends of the range, which makes the gap constant.
  ASSERT_TRUE(ParseOptions({"--gap", "3"}, &fixed_gap, &error));
  EXPECT_EQ(fixed_gap.wire.gap_min_us, 3000u);
  EXPECT_EQ(fixed_gap.wire.gap_max_us, 3000u);

  // Zero is refused as a rate, so pacing is turned off by leaving the option out. A range must not
  // run backwards.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--rate", "0"},
                                             {"--piece", "0"},
                                             {"--gap", "5-1"},
                                             {"--gap", "x"},
                                             {"--fault", "sideways"},
                                             {"--unplug-after", "0"},
                                             {"--unplug-for", "-1"}}) {
    SimOptions rejected;
    EXPECT_FALSE(ParseOptions(bad, &rejected, &error)) << bad[0] << " " << bad[1];
  }
}

}  // namespace
}  // namespace norvane
