// SPDX-License-Identifier: GPL-3.0-or-later
// The generator block's word table, and the output values read from the panel's texts: what
// fits its register goes out, what does not is refused with a message naming the box.
#include <gtest/gtest.h>

#include <QString>

#include "core/generator_block.h"
#include "outputs/output_values.h"
#include "platform/convert.h"

namespace velmax {
namespace {

// Gives the 16-bit two's complement word of a signed level, so the tables can show the signed
// number: U16(-5000) is 65536 - 5000 = 60536.
constexpr std::uint16_t U16(int v) { return static_cast<std::uint16_t>(v); }

TEST(GeneratorBlock, WordsFollowTheTable) {
  const struct {
    const char* what;
    // In order: wave type index, Vpp, offset, frequency and duty. Index -1 stands for typed text
    // that matches no item and comes out as 255, its low 8 bits.
    GeneratorTexts texts;
    std::uint8_t run;
    // Word 1 is the wave type, words 2 and 3 the low and high level (offset minus and plus Vpp /
    // 2), words 4 and 5 the frequency, word 6 the duty and word 9 the run flag. Vpp 2000 with
    // offset 1000 gives levels 0 and 2000; frequency 100000 splits into 1 * 65536 + 34464. A
    // negative Vpp swaps the levels: -101 halves to -50, so low is 50 and high is -50.
    GeneratorBlock words;
  } cases[] = {
      {"start-up choices",
       {1, "10000", "0", "1000", "50"},
       1,
       {1, 1, U16(-5000), 5000, 0, 1000, 50, 0, 0, 1}},
      {"frequency above 16 bits, high word first",
       {2, "2000", "1000", "100000", "25"},
       1,
       {1, 2, 0, 2000, 1, 34464, 25, 0, 0, 1}},
      {"odd Vpp truncates", {3, "101", "0", "0", "0"}, 0, {1, 3, U16(-50), 50, 0, 0, 0, 0, 0, 0}},
      {"negative Vpp truncates toward zero",
       {1, "-101", "0", "0", "0"},
       1,
       {1, 1, 50, U16(-50), 0, 0, 0, 0, 0, 1}},
      {"typed wave type matching no item",
       {-1, "0", "0", "0", "0"},
       1,
       {1, 255, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"levels at the ends of 16 bits",
       {0, "65534", "0", "2147483647", "-1"},
       1,
       {1, 0, U16(-32767), 32767, 0x7FFF, 0xFFFF, 0xFFFF, 0, 0, 1}},
      {"offset alone at the low end",
       {1, "0", "-32768", "-1", "32767"},
       1,
       {1, 1, 0x8000, 0x8000, 0xFFFF, 0xFFFF, 32767, 0, 0, 1}},
      {"blanks around the numbers",
       {1, " 4000 ", "+0", "1000", "50"},
       1,
       {1, 1, U16(-2000), 2000, 0, 1000, 50, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reading parses the texts and checks the ranges; the second call only has to lay the accepted
    // values out as words.
    EXPECT_EQ(GeneratorBlockWords(ReadGeneratorSettings(c.texts, c.run)), c.words);
  }
}

// The limits apply to the computed levels, not to Vpp or offset alone: 20000 and 30000 make a high
// level of 10000 + 30000 = 40000. With Vpp -70000 both levels are out of range, at -35000 and
// 35000, and the message names the high one.
TEST(GeneratorBlock, ValuesOutside16BitsAreRefusedNamingTheBoxes) {
  const struct {
    GeneratorTexts texts;
    const char* message;
  } cases[] = {
      {{1, "65536", "0", "1000", "50"},
       "高电平 = 直流偏移(mV) + 幅度Vpp(mV)/2：32768 超出范围 -32768 ～ 32767，未输出。"},
      {{1, "20000", "30000", "1000", "50"},
       "高电平 = 直流偏移(mV) + 幅度Vpp(mV)/2：40000 超出范围 -32768 ～ 32767，未输出。"},
      {{1, "20000", "-30000", "1000", "50"},
       "低电平 = 直流偏移(mV) - 幅度Vpp(mV)/2：-40000 超出范围 -32768 ～ 32767，未输出。"},
      {{1, "-70000", "0", "1000", "50"},
       "高电平 = 直流偏移(mV) + 幅度Vpp(mV)/2：-35000 超出范围 -32768 ～ 32767，未输出。"},
      {{1, "10000", "0", "1000", "32768"}, "占空比：32768 超出范围 -32768 ～ 32767，未输出。"},
      {{1, "10000", "0", "1000", "-32769"}, "占空比：-32769 超出范围 -32768 ～ 32767，未输出。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      ReadGeneratorSettings(c.texts, 1);
      // Reached only when nothing was thrown. An exception of another type passes the handler and
      // fails the test through GoogleTest.
      ADD_FAILURE() << "not refused";
    } catch (const OutputRefused& refused) {
      EXPECT_EQ(refused.Message(), QString::fromUtf8(c.message));
    }
  }
}

// Unlike an out-of-range value, unreadable text is reported here as ConversionError, without a box
// name. 2147483648 counts as unreadable because it is one past the largest 32-bit signed integer.
// In the last row the high level would be 49999, yet the bad duty text decides the outcome.
TEST(GeneratorBlock, TextThatIsNotAnIntegerRaisesTheConversionError) {
  for (const GeneratorTexts& texts :
       {GeneratorTexts{1, "abc", "0", "1000", "50"}, GeneratorTexts{1, "10000", "", "1000", "50"},
        GeneratorTexts{1, "10000", "0", "1e3", "50"},
        GeneratorTexts{1, "10000", "0", "1000", "50%"},
        GeneratorTexts{1, "10000", "0", "2147483648", "50"},
        // conversion comes before the range check
        GeneratorTexts{1, "99999", "0", "1000", "x"}}) {
    EXPECT_THROW(ReadGeneratorSettings(texts, 1), ConversionError)
        << texts.vpp.toStdString() << " " << texts.offset.toStdString();
  }
}

// Voltage is a signed word and current an unsigned one, so 65535 is a valid current while 32768 is
// already too much for a voltage. Here unreadable text is also an OutputRefused, and its message
// quotes the text.
TEST(DcOutputs, WordsAndRefusals) {
  const struct {
    bool voltage;
    const char* text;
    // Register words run from 0 to 65535, so -1 cannot clash with an expected result. The voltage
    // -12000 is expected as 65536 - 12000 = 53536, which is 0xD120.
    int word;             // -1: refused
    const char* message;  // when refused
  } cases[] = {
      {true, "-12000", 0xD120, ""},
      {true, "0", 0, ""},
      {true, "32767", 32767, ""},
      {true, "-32768", 0x8000, ""},
      {true, " 500 ", 500, ""},
      {true, "32768", -1, "直流电压（mV）：32768 超出范围 -32768 ～ 32767，未输出。"},
      {true, "-40000", -1, "直流电压（mV）：-40000 超出范围 -32768 ～ 32767，未输出。"},
      {true, "12a", -1, "直流电压（mV）：“12a”不是有效的整数，未输出。"},
      {true, "", -1, "直流电压（mV）：“”不是有效的整数，未输出。"},
      {true, "1.5", -1, "直流电压（mV）：“1.5”不是有效的整数，未输出。"},
      {false, "21000", 21000, ""},
      {false, "65535", 65535, ""},
      {false, "65536", -1, "直流电流（uA）：65536 超出范围 0 ～ 65535，未输出。"},
      {false, "-1", -1, "直流电流（uA）：-1 超出范围 0 ～ 65535，未输出。"},
      {false, "ten", -1, "直流电流（uA）：“ten”不是有效的整数，未输出。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    if (c.word >= 0) {
      EXPECT_EQ(c.voltage ? DcVoltageWord(text) : DcCurrentWord(text), c.word);
      continue;
    }
    try {
      // The result is dropped because only the exception matters in these rows.
      c.voltage ? DcVoltageWord(text) : DcCurrentWord(text);
      ADD_FAILURE() << "not refused";
    } catch (const OutputRefused& refused) {
      EXPECT_EQ(refused.Message(), QString::fromUtf8(c.message));
    }
  }
}

// The items are volts as text, and most, such as 1.2 or 3.3, have no exact binary form. Comparing
// whole millivolts exactly would expose a value cut off one too low.
TEST(Tvcc, ItemsRoundToTheNearestMillivolt) {
  const struct {
    const char* item;
    int mv;
  } cases[] = {{"0", 0},      {"1.2", 1200}, {"1.5", 1500}, {"1.8", 1800}, {"2.5", 2500},
               {"2.8", 2800}, {"3.0", 3000}, {"3.3", 3300}, {"3.6", 3600}, {"3.9", 3900},
               {"4.2", 4200}, {"4.5", 4500}, {"4.8", 4800}, {"5.0", 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    const auto mv = TvccMillivolts(QString::fromLatin1(c.item));
    // Stops before the dereference below, which is undefined for an empty optional.
    ASSERT_TRUE(mv.has_value());
    EXPECT_EQ(*mv, c.mv);
  }
  // No text must give no value rather than 0, because 0 mV is a real choice, the item "0".
  EXPECT_FALSE(TvccMillivolts(QString()).has_value());
}

}  // namespace
}  // namespace velmax
