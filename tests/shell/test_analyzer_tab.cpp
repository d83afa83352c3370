// SPDX-License-Identifier: GPL-3.0-or-later
// The "网络分析" tab without an instrument: a sweep whose start is not below its stop is refused
// with a message naming both and sends nothing; the sweep's settings go into a setup and come
// back from it.
#include <QSpinBox>

#include "analyzer/analyzer_module.h"
#include "core/generator_block.h"
#include "core/output_words.h"
#include "core/register_map.h"
#include "core/setup_file.h"
#include "link_fixture.h"
#include "support/analyzer_driver.h"

namespace velmax {
namespace {

class AnalyzerTab : public testing::LinkedWindows {
 protected:
  testing::AnalyzerDriver Sweep() const { return testing::AnalyzerDriver(form1_); }
};

TEST_F(AnalyzerTab, AStartNotBelowTheStopIsRefusedAndSendsNothing) {
  testing::UdpPeer peer;
  WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
  CreateWindows(peer.Port());
  Window().ShowAnalyzerPage();
  Sweep().SetSweep(5000, 5000, 10, "线性");
  Sweep().Start();
  EXPECT_FALSE(form1_->Analyzer().Sweeping());
  ASSERT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(dialogs_.messages[0].contains("5000")) << dialogs_.messages[0].toStdString();
  // The first generator block to go out is the one of "开始输出" pressed after it, with the
  // outputs' own 1000 Hz.
  Outputs().Start();
  const GeneratorBlock expected =
      GeneratorBlockWords(GeneratorFromValues(1, 10000, 0, 1000, 50, 1));
  std::optional<testing::Datagram> block;
  ASSERT_TRUE(testing::PumpUntil(
      [&] {
        const auto got = peer.Receive(std::chrono::milliseconds(5));
        if (got && got->bytes.size() > 7 && got->bytes[1] == 0x10 &&
            (got->bytes[2] << 8 | got->bytes[3]) == reg::kGeneratorBlock) {
          block = got;
        }
        return block.has_value();
      },
      30000));
  ASSERT_EQ(block->bytes.size(), 7 + 2 * expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(block->bytes[7 + 2 * i] << 8 | block->bytes[8 + 2 * i], expected[i]) << i;
  }
}

TEST_F(AnalyzerTab, TheSweepSettingsGoIntoASetupAndComeBack) {
  CreateWindows(30011);
  AnalyzerModule& analyzer = form1_->Analyzer();
  Sweep().SetSweep(20, 20000, 300, "线性");
  Sweep().SetVpp(1500);
  Sweep().SetSettle(75);
  Sweep().SetReference("CH2");
  SetupValues saved;
  analyzer.SaveSetup(saved);
  SetupValues read;
  ASSERT_EQ(ParseSetup(SetupText(saved), read), "");
  Sweep().SetSweep(100, 100000, 50, "对数");
  Sweep().SetVpp(2000);
  Sweep().SetSettle(20);
  Sweep().SetReference("CH1");
  for (const SetupStep& step : analyzer.SetupSteps(read)) step();
  EXPECT_EQ(Sweep().StartBox()->value(), 20);
  EXPECT_EQ(Sweep().StopBox()->value(), 20000);
  EXPECT_EQ(Sweep().PointsBox()->value(), 300);
  EXPECT_EQ(Sweep().SpacingBox()->currentText(), "线性");
  EXPECT_EQ(Sweep().VppBox()->value(), 1500);
  EXPECT_EQ(Sweep().SettleBox()->value(), 75);
  EXPECT_EQ(Sweep().ReferenceBox()->currentText(), "CH2");
  EXPECT_EQ(Sweep().ResponseLabel()->text(), "CH1");
  // A setup written before the sweep's keys existed leaves the sweep as it is.
  ASSERT_EQ(ParseSetup("# Velmax setup\nsample_rate = 3\n", read), "");
  EXPECT_TRUE(analyzer.SetupSteps(read).empty());
}

}  // namespace
}  // namespace velmax
