// SPDX-License-Identifier: GPL-3.0-or-later
// The command line and the seeded fault plan.
#include <gtest/gtest.h>

#include "sim/fault_plan.h"
#include "sim/options.h"

namespace norvane {
namespace {

// Checks ParseOptions, which fills a SimOptions from argument strings or returns false with a
// message, and FaultPlan, which decides for each reply whether it is dropped, damaged, split or
// delayed. The arguments are passed without a program name. Apply changes damaged bytes in place
// and returns the drop, split and delay as a decision. Equal settings, seed included, must give
// the same sequence of decisions, so that a run with faults can be repeated.
TEST(SimOptions, ParsesTheDocumentedCommandLine) {
  SimOptions options;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--udp",
                            "127.0.0.2:0",
                            "--pty",
                            "/tmp/tty",
                            "--print-port",
                            "4777",
                            "--mac",
                            "02-11-22-33-44-5F",
                            "--drop",
                            "0.25",
                            "--corrupt",
                            "0",
                            "--split",
                            "1",
                            "--delay",
                            "15",
                            "--seed",
                            "99",
                            "--image-out",
                            "/tmp/x.bin",
                            "-v"},
                           &options, &error))
      << error;
  EXPECT_EQ(options.udp_address, (std::array<std::uint8_t, 4>{127, 0, 0, 2}));
  // Port 0 is a valid value and not an error; binding a UDP socket to it lets the system choose a
  // free port.
  EXPECT_EQ(options.udp_port, 0);
  EXPECT_EQ(options.pty_path, "/tmp/tty");
  EXPECT_EQ(options.print_port, 4777);
  EXPECT_EQ(options.mac, (std::array<std::uint8_t, 6>{0x02, 0x11, 0x22, 0x33, 0x44, 0x5F}));
  EXPECT_DOUBLE_EQ(options.faults.drop, 0.25);
  EXPECT_DOUBLE_EQ(options.faults.split, 1.0);
  EXPECT_EQ(options.faults.delay_ms, 15u);
  EXPECT_EQ(options.faults.seed, 99u);
  EXPECT_EQ(options.image_out, "/tmp/x.bin");
  EXPECT_TRUE(options.verbose);

  SimOptions defaults;
  ASSERT_TRUE(ParseOptions({}, &defaults, &error));
  EXPECT_EQ(defaults.udp_address, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
  EXPECT_EQ(defaults.udp_port, 30010);
  EXPECT_EQ(defaults.print_port, 777);
  EXPECT_EQ(defaults.hardware_version, 0x0100);
  EXPECT_EQ(defaults.software_version, 0x0105);
  EXPECT_FALSE(defaults.unplug_after_upgrade);
  EXPECT_EQ(defaults.next_mac, (std::array<std::uint8_t, 6>{0x02, 0x4E, 0x56, 0x00, 0x00, 0x02}));
  EXPECT_EQ(defaults.next_software_version, 0x0105);
}

TEST(SimOptions, IdentityAndReplugOptions) {
  SimOptions options;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--mac", "02-00-00-00-00-10", "--hw-version", "0a01", "--sw-version",
                            "0206", "--unplug-after-upgrade"},
                           &options, &error))
      << error;
  // Versions are read as hexadecimal without a prefix: "0a01" becomes 0x0A01, not a decimal
  // number.
  EXPECT_EQ(options.hardware_version, 0x0A01);
  EXPECT_EQ(options.software_version, 0x0206);
  EXPECT_TRUE(options.unplug_after_upgrade);
  // Without --next-mac the next address is the instrument's own plus one: the last byte goes from
  // 0x10 to 0x11. The next software version likewise follows --sw-version.
  EXPECT_EQ(options.next_mac, (std::array<std::uint8_t, 6>{0x02, 0, 0, 0, 0, 0x11}));
  EXPECT_EQ(options.next_software_version, 0x0206);

  SimOptions next;
  // Values given for the next instrument take precedence over the derived ones.
  ASSERT_TRUE(ParseOptions({"--next-mac", "02-00-00-00-00-77", "--next-sw-version", "0107"},
                           &next, &error))
      << error;
  EXPECT_EQ(next.next_mac, (std::array<std::uint8_t, 6>{0x02, 0, 0, 0, 0, 0x77}));
  EXPECT_EQ(next.next_software_version, 0x0107);
}

TEST(SimOptions, RefusesBadValues) {
  // Among the cases: 70000 is above the highest port, 65535; "127.0.1" has three numbers instead
  // of four; a host name is not looked up; "--seed" comes without its value; and "12345" has more
  // hexadecimal digits than a 16-bit version can hold.
  const std::vector<std::vector<std::string>> bad = {{"--udp", "127.0.0.1"},
                                                     {"--udp", "127.0.0.1:70000"},
                                                     {"--udp", "127.0.1:5"},
                                                     {"--udp", "localhost:5"},
                                                     {"--print-port", "-1"},
                                                     {"--mac", "02-11-22-33-44"},
                                                     {"--mac", "02-11-22-33-44-GG"},
                                                     {"--drop", "1.5"},
                                                     {"--split", "x"},
                                                     {"--delay", "-3"},
                                                     {"--seed"},
                                                     {"--hw-version", "12345"},
                                                     {"--sw-version", "-1"},
                                                     {"--next-mac", "02-11"},
                                                     {"--frobnicate", "1"}};
  for (const auto& args : bad) {
    SimOptions options;
    // A new string for each case, so a message left by an earlier refusal cannot satisfy the check
    // below.
    std::string error;
    EXPECT_FALSE(ParseOptions(args, &options, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(SimFaultPlan, SameSeedSameFaultsAndEachFaultDoesWhatItSays) {
  FaultSettings mixed;
  mixed.drop = 0.3;
  mixed.corrupt = 0.3;
  mixed.split = 0.3;
  mixed.seed = 7;
  // Two plans with equal settings are given equal replies in the same order. Comparing only one of
  // them with fixed values would tie the test to a particular random sequence.
  FaultPlan first(mixed), second(mixed);
  int dropped = 0;
  for (int i = 0; i < 200; ++i) {
    std::vector<std::uint8_t> a(8, 0x55), b(8, 0x55);
    const FaultDecision da = first.Apply(&a);
    const FaultDecision db = second.Apply(&b);
    // Damage is done to the bytes themselves, so comparing the replies also compares which bits
    // were flipped.
    ASSERT_EQ(a, b);
    ASSERT_EQ(da.drop, db.drop);
    ASSERT_EQ(da.split_at, db.split_at);
    dropped += da.drop;
  }
  // A rate of 0.3 over 200 replies gives about 60 drops. The wide bounds catch a rate that is
  // ignored or far off without demanding an exact count.
  EXPECT_GT(dropped, 20);
  EXPECT_LT(dropped, 100);

  FaultSettings always;
  // A rate of 1 makes the fault happen on every reply, so each pass of the loop can check it. The
  // drop rate is left at its default, and no reply may be dropped.
  always.corrupt = 1;
  always.split = 1;
  always.delay_ms = 40;
  FaultPlan plan(always);
  for (int i = 0; i < 50; ++i) {
    const std::vector<std::uint8_t> original = {1, 3, 2, 0, 7, 0x12, 0x34};
    std::vector<std::uint8_t> reply = original;
    const FaultDecision d = plan.Apply(&reply);
    int flipped = 0;
    for (std::size_t k = 0; k < reply.size(); ++k)
      flipped += __builtin_popcount(reply[k] ^ original[k]);
    // XOR leaves a 1 for each bit that differs, so a damaged reply must differ in exactly one bit.
    // A CRC detects any single-bit error.
    ASSERT_EQ(flipped, 1);
    // For 7 bytes the cut lies between 1 and 6, so neither piece is empty.
    ASSERT_GE(d.split_at, 1u);
    ASSERT_LT(d.split_at, reply.size());
    ASSERT_EQ(d.delay_ms, 40u);
    ASSERT_FALSE(d.drop);
  }
}

}  // namespace
}  // namespace norvane
