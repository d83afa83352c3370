// SPDX-License-Identifier: GPL-3.0-or-later
// The setup file: every key written and read back, and files that are refused whole, each
// naming its line and key.
#include <gtest/gtest.h>

#include <string>

#include "core/setup_file.h"

namespace velmax {
namespace {

// Checks that setup values survive the trip through text and that a faulty file yields no values
// at all. SetupText turns a SetupValues into text and ParseSetup fills one from text, returning an
// empty string on success or else the message to show. The round trip takes its keys and limits
// from SetupKeys, so a key added to that table is covered without a change here.
TEST(SetupFile, EveryKeyAtBothEndsOfItsRangeReadsBack) {
  for (const bool at_maximum : {false, true}) {
    SetupValues setup;
    for (const SetupKey& key : SetupKeys()) {
      ASSERT_TRUE(setup.Set(key.name, at_maximum ? key.maximum : key.minimum)) << key.name;
    }
    SetupValues read;
    ASSERT_EQ(ParseSetup(SetupText(setup), read), "");
    EXPECT_EQ(read, setup);
    // Spaces, tabs, CR line ends and comments are not part of a value.
    std::string loose = SetupText(setup);
    for (std::size_t at = loose.find(" = "); at != loose.npos; at = loose.find(" = ", at)) {
      loose.replace(at, 3, "\t=  ");
      at += 4;
    }
    // The search resumes two characters on, past the CR and LF just written; one character on, it
    // would find the same LF again and never end.
    for (std::size_t at = loose.find('\n'); at != loose.npos; at = loose.find('\n', at + 2)) {
      loose.replace(at, 1, "\r\n");
    }
    loose += "# a note\n\n";
    SetupValues read_loose;
    ASSERT_EQ(ParseSetup(loose, read_loose), "") << loose;
    EXPECT_EQ(read_loose, setup);
  }
}

TEST(SetupFile, KeysMissingFromAFileAreLeftOut) {
  SetupValues read;
  ASSERT_EQ(ParseSetup("# Velmax setup\nsample_rate = 3\n", read), "");
  EXPECT_EQ(read.Get("sample_rate"), 3);
  EXPECT_FALSE(read.Get("depth").has_value());
  // Only the key that was set is written, with no default for depth, so the text matches the
  // input.
  EXPECT_EQ(SetupText(read), "# Velmax setup\nsample_rate = 3\n");
}

TEST(SetupFile, AFileWithOneBadLineGivesNothingAndNamesIt) {
  // A number too large for 32 bits, such as 99999999999, is reported as not a whole number, while
  // 5 for depth is read and then fails the range check.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "not a Velmax setup file (empty)"},
      {"[Main]\nsample_rate = 1\n", "line 1: not a Velmax setup file (no \"# Velmax setup\")"},
      {"# Velmax setup\nsample_rate = 1\ncolour = 3\n", "line 3: colour: unknown key"},
      {"# Velmax setup\ndepth = 5\n", "line 2: depth: 5 is outside 0 to 4"},
      {"# Velmax setup\ndc_voltage_mv = -32769\n",
       "line 2: dc_voltage_mv: -32769 is outside -32768 to 32767"},
      {"# Velmax setup\ntvcc = 3.3\n", "line 2: tvcc: '3.3' is not a whole number"},
      {"# Velmax setup\ntvcc =\n", "line 2: tvcc: '' is not a whole number"},
      {"# Velmax setup\ntrigger_level = 99999999999\n",
       "line 2: trigger_level: '99999999999' is not a whole number"},
      {"# Velmax setup\ndepth = 1\ndepth = 2\n", "line 3: depth: given twice"},
      {"# Velmax setup\ndepth 1\n", "line 2: no \"key = value\""},
      {"# Velmax setup\n" + std::string(300, 'x') + "\n", "line 2: line too long for a setup file"},
  };
  for (const auto& c : cases) {
    SetupValues read;
    // Holds a value before the parse, so Empty() below proves that a refused file also clears what
    // was there.
    read.Set("depth", 1);
    EXPECT_EQ(ParseSetup(c.text, read), c.message) << c.text;
    EXPECT_TRUE(read.Empty()) << c.text;
  }
}

TEST(SetupFile, SetRefusesUnknownKeysAndValuesOutOfRange) {
  SetupValues setup;
  EXPECT_FALSE(setup.Set("colour", 1));
  EXPECT_FALSE(setup.Set("ch1_coupling", 2));
  EXPECT_FALSE(setup.Set("generator_offset_mv", -10001));
  EXPECT_TRUE(setup.Empty());
}

}  // namespace
}  // namespace velmax
