// SPDX-License-Identifier: GPL-3.0-or-later
// The windows over the real link, with a UDP peer on 127.0.0.1 as the instrument: what the
// start-up leaves for the engine, the frames of the digital I/O panel, and the status reply
// colouring the indicators and writing the readouts.
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <cstring>

#include "dio/dio_panel.h"
#include "link/modbus_frames.h"
#include "link_fixture.h"
#include "widgets/shape_indicator.h"

namespace velmax {
namespace {

using testing::Hex;
using testing::WithCrc;

class ShellLinkEndToEnd : public testing::LinkedWindows {
 protected:
  void SetUp() override {
    LinkedWindows::SetUp();
    WriteFile("app.ini", "[Main]\nCommInterface=0\nIPAddr=127.0.0.1\n");
  }
  // Receives one frame and answers it as the instrument would.
  std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& reply_without_crc) {
    auto datagram = NextDatagram(peer_);
    if (!datagram) return {};
    peer_.Reply(*datagram, WithCrc(reply_without_crc));
    return datagram->bytes;
  }
  std::vector<std::uint8_t> Echo() {
    auto datagram = NextDatagram(peer_);
    if (!datagram) return {};
    std::vector<std::uint8_t> reply = datagram->bytes;
    if (reply.size() >= 8 && reply[1] == 0x0F) reply.resize(6);
    if (reply.size() >= 8 && reply[1] == 0x06) reply.resize(6);
    peer_.Reply(*datagram, WithCrc(reply));
    return datagram->bytes;
  }

  testing::UdpPeer peer_;
};

TEST_F(ShellLinkEndToEnd, EngineStartsWithTheCh2RangeWriteThenDigitalIoFrames) {
  CreateWindows(peer_.Port());
  // The CH1 range write of the start-up was replaced by the CH2 one in the single slot.
  EXPECT_EQ(Echo(), WithCrc(Hex("01 06 02 03 00 00")));

  auto* y3 = Dio().CoilButton(3);
  ASSERT_NE(y3, nullptr);
  y3->click();
  EXPECT_EQ(Echo(), Hex("01 0F 00 03 00 01 01 01 AB 57"));
  y3->click();
  EXPECT_EQ(Echo(), Hex("01 0F 00 03 00 01 01 00 6A 97"));

  auto* d3 = Dio().OutputBox(3);
  ASSERT_NE(d3, nullptr);
  d3->click();
  EXPECT_EQ(Echo(), Hex("01 06 01 43 00 01 B8 22"));
  d3->click();
  EXPECT_EQ(Echo(), Hex("01 06 01 43 00 00 79 E2"));

  // Another line's button keeps its own state bit.
  Dio().CoilButton(9)->click();
  EXPECT_EQ(Echo(), WithCrc(Hex("01 0F 00 09 00 01 01 01")));
}

TEST_F(ShellLinkEndToEnd, StatusReplyColoursTheIndicatorsAndWritesTheReadouts) {
  CreateWindows(peer_.Port());
  EXPECT_EQ(Echo(), WithCrc(Hex("01 06 02 03 00 00")));
  for (int line = 0; line < 10; ++line) {
    auto* x = Dio().InputState(line);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->BrushColor(), QColor(Qt::white)) << "before the first reply";
  }

  form1_->Commands().PostRead03H(0x0008, 24);
  std::vector<std::uint8_t> reply = Hex("01 03 30  02 01 00 00 00 03 00 00");
  const float readings[10] = {3.3f, -1.25f, 12.0f, 150.5f, 3.3f, 20.0f, 10.0f, 25.0f, 0, 0};
  for (float value : readings) {
    const std::uint32_t bits = FloatBits(value);
    for (int shift : {24, 16, 8, 0}) reply.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  EXPECT_EQ(Exchange(reply), WithCrc(Hex("01 03 00 08 00 18")));

  auto* x0 = Dio().InputState(0);
  ASSERT_TRUE(testing::PumpUntil([&] { return x0->BrushColor() != QColor(Qt::white); }));
  const QColor red(255, 0, 0);
  const QColor grey(128, 128, 128);
  for (int line = 0; line < 10; ++line) {
    SCOPED_TRACE(line);
    const auto* x = Dio().InputState(line);
    const auto* y = Dio().CoilState(line);
    EXPECT_EQ(x->BrushColor(), line == 0 || line == 9 ? red : grey);
    EXPECT_EQ(y->BrushColor(), line <= 1 ? red : grey);
  }
  EXPECT_EQ(Readouts().Reading(0)->text(), "   3.300V");
  EXPECT_EQ(Readouts().Reading(1)->text(), "  -1.250V");
  EXPECT_EQ(Readouts().Reading(2)->text(), "   12.00V");
  EXPECT_EQ(Readouts().Reading(3)->text(), "  150.50mA");
  EXPECT_EQ(Readouts().Reading(5)->text(), "  20.000mA");
  EXPECT_EQ(Readouts().Reading(6)->text(), "  10.000KΩ");
  EXPECT_EQ(Readouts().Reading(7)->text(), "   25.00℃");
}

}  // namespace
}  // namespace velmax

namespace velmax {
namespace {

// The status bar after "联机状态：": the network link with the instrument's address and port,
// then whether the last exchange was answered: the start-up's write answered, a later write
// that gets no answer before the engine's limit.
TEST_F(ShellLinkEndToEnd, StatusBarSaysWhereTheLinkGoesAndWhetherItWasAnswered) {
  CreateWindows(peer_.Port());
  auto* state = Window().LinkState();
  ASSERT_NE(state, nullptr);
  const QString where = QString("以太网 127.0.0.1:%1").arg(peer_.Port());
  EXPECT_TRUE(testing::PumpUntil([&] { return state->text() == where + "，尚未通信"; }))
      << state->text().toStdString();
  EXPECT_FALSE(Echo().empty());
  EXPECT_TRUE(testing::PumpUntil([&] { return state->text() == where + "，上次通信有应答"; }))
      << state->text().toStdString();
  Dio().OutputBox(3)->setChecked(true);
  EXPECT_TRUE(NextDatagram(peer_).has_value());  // not answered
  EXPECT_TRUE(testing::PumpUntil([&] { return state->text() == where + "，上次通信无应答"; }))
      << state->text().toStdString();
  EXPECT_EQ(state->accessibleName(), "联机状态：" + state->text());
}

}  // namespace
}  // namespace velmax
