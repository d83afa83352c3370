// SPDX-License-Identifier: GPL-3.0-or-later
// The whole link behind LinkSession with its engine thread, against a loopback UDP peer and a
// pty: posted and immediate writes out, echoes back, the engine back to idle.
#include <gtest/gtest.h>

#include <chrono>

#include "link/engine_steps.h"
#include "link/link_session.h"
#include "link/modbus_frames.h"
#include "support/eventually.h"
#include "support/fake_link_io.h"
#include "support/pty_peer.h"
#include "support/recording_sink.h"
#include "support/udp_peer.h"

namespace velmax {
namespace {

using namespace velmax::testing;
using Bytes = std::vector<std::uint8_t>;

// Builds the expected 8-byte frame: register in bytes 2 and 3, value in 4 and 5, CRC of the first
// six bytes in 6 and 7. Register 0x0143 with value 1 gives 01 06 01 43 00 01 B8 22. The same bytes
// serve as the instrument's echo.
Bytes Request06H(std::uint16_t reg, std::uint16_t value) {
  Bytes frame(8);
  frame[0] = 0x01;
  frame[1] = 0x06;
  WriteU16BE(reg, &frame[2]);
  WriteU16BE(value, &frame[4]);
  AppendCrc(frame.data(), 0, 6);
  return frame;
}

struct SessionFixture : ::testing::Test {
  SessionFixture() : session(inputs, outputs, view, clock, LinkSettings{"127.255.255.255"}) {
    inputs.SetAddress("127.0.0.1");
    inputs.SetPort(peer.Port());
  }

  // Receives one request at the peer and echoes it, as the instrument does for 06H.
  Bytes EchoOne() {
    const auto request = peer.Receive();
    // An empty result matches no expected request, so a request that did not come fails the
    // comparison in the test.
    if (!request) return {};
    peer.Reply(*request, request->bytes);
    return request->bytes;
  }

  FakeLinkInputs inputs;
  FakeLinkOutputs outputs;
  SilentView view;
  SystemClock clock;
  UdpPeer peer;
  // Declared last, so it is destroyed first, while the inputs, outputs, view and clock it was
  // given still exist.
  LinkSession session;
};

TEST_F(SessionFixture, PostedAndImmediateWritesGoOutAndTheirEchoesEndTheExchange) {
  session.Start();
  EngineCommands& commands = session.Commands();

  commands.PostWrite06H(0x0143, 1);
  EXPECT_EQ(EchoOne(), Request06H(0x0143, 1));
  // Both parts are needed: the echo can be accepted before the engine has returned to idle, and
  // idle alone does not show that an answer came.
  ASSERT_TRUE(Eventually(
      [&] { return session.InFlight().ReplyOk() == 1 && commands.CommStep() == step::kIdle; }));

  commands.Immediate06H(0x020E, 0);
  EXPECT_EQ(EchoOne(), Request06H(0x020E, 0));
  ASSERT_TRUE(Eventually(
      [&] { return session.InFlight().ReplyOk() == 1 && commands.CommStep() == step::kIdle; }));

  commands.PostWrite06H(0x0144, 0);
  EXPECT_EQ(EchoOne(), Request06H(0x0144, 0));
  ASSERT_TRUE(Eventually(
      [&] { return session.InFlight().ReplyOk() == 1 && commands.CommStep() == step::kIdle; }));
  EXPECT_TRUE(outputs.SystemLines().empty());

  session.Stop();
  session.Stop();
}

TEST_F(SessionFixture, UnusablePortTextRaisesOnTheCallersThread) {
  // The third character is the letter O, so the text is not a number. The session is not started,
  // and the error must come out of the call itself.
  inputs.SetPort("30O10");
  EXPECT_THROW(session.Commands().Immediate06H(0x020E, 0), LinkAddressError);
}

TEST_F(SessionFixture, PostWaitsWhileUsbIsClosedAndGoesOutOnceThePortOpens) {
  PtyPeer pty;
  inputs.comm_port_index = 2;
  session.Serial().SetPortName(pty.SlavePath());
  session.Start();
  session.Commands().PostWrite06H(0xFF7F, 1);  // "复位CPU"
  EXPECT_TRUE(pty.Read(1, std::chrono::milliseconds(50)).empty());
  EXPECT_TRUE(session.Commands().CommandPosted());

  session.Serial().SetActive(true);
  // Comes after SetActive, so that an engine woken from its closed-port pause finds the port open.
  session.Wake();
  EXPECT_EQ(pty.Read(8), Request06H(0xFF7F, 1));
  pty.Write(Request06H(0xFF7F, 1));
  ASSERT_TRUE(Eventually([&] {
    return session.InFlight().ReplyOk() == 1 && session.Commands().CommStep() == step::kIdle;
  }));
}

}  // namespace
}  // namespace velmax
