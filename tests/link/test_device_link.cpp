// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <poll.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "link/engine_commands.h"
#include "link/serial_transport.h"
#include "link/udp_transport.h"
#include "support/engine_fakes.h"
#include "support/fake_link_io.h"
#include "support/pty_peer.h"
#include "support/udp_peer.h"

namespace velmax {
namespace {

using namespace velmax::testing;
using Bytes = std::vector<std::uint8_t>;

bool WaitReadable(int fd, int ms = 10000) {
  pollfd pfd{fd, POLLIN, 0};
  return ::poll(&pfd, 1, ms) > 0;
}

// A device link over a real UDP socket and serial device, with the UI side faked. The parse
// hook keeps what RxBuffer held and empties it, as the reply parser does.
struct LinkFixture : ::testing::Test {
  LinkFixture() : link(serial_link, udp_link, inputs, outputs, rx, "127.255.255.255") {
    inputs.SetPort(peer.Port());
    link.SetWaiter(&waiter);
    link.SetCycleWork(
        [this](bool) {
          parsed.emplace_back(rx.Data(), rx.Data() + rx.RxLength);
          rx.RxLength = 0;
        },
        [this] {
          ++steps;
          if (step_error) throw std::runtime_error("step failed");
          return step_pace;
        });
  }

  void OpenSerialOnPty() {
    serial.SetPortName(pty.SlavePath());
    serial.SetActive(true);
  }
  // Runs one cycle once the link's descriptor has data, so the cycle's poll finds it.
  void CycleWhenReadable(int fd) {
    ASSERT_TRUE(WaitReadable(fd));
    link.EngineCycle();
  }

  SerialDevice serial;
  UdpClient udp;
  FakeLinkInputs inputs;
  FakeLinkOutputs outputs;
  SerialTransport serial_link{serial, outputs};
  UdpTransport udp_link{udp, inputs};
  RxBuffer rx;
  FakeEngineWaiter waiter;
  UdpPeer peer;
  PtyPeer pty;
  DeviceLink link;
  std::vector<Bytes> parsed;
  int steps = 0;
  bool step_error = false;
  int step_pace = 1;
};

const Bytes kFrame{0x01, 0x06, 0x01, 0x43, 0x00, 0x01, 0xB8, 0x22};

TEST_F(LinkFixture, BothNetworkItemsSendTheSameDatagramToAddressAndPort) {
  for (int item : {0, 1}) {
    inputs.comm_port_index = item;
    link.SendFrame(kFrame.data(), kFrame.size());
    const auto got = peer.Receive();
    ASSERT_TRUE(got) << "item " << item;
    EXPECT_EQ(got->bytes, kFrame);
    EXPECT_EQ(udp_link.Port(), peer.Port());
  }
}

TEST_F(LinkFixture, UdpPortKeepsItsValueAndTheSendUsesItsLow16Bits) {
  EXPECT_EQ(udp_link.Port(), 30010);
  inputs.SetPort(std::to_string(peer.Port() + 65536));
  link.SendFrame(kFrame.data(), kFrame.size());
  ASSERT_TRUE(peer.Receive());
  EXPECT_EQ(udp_link.Port(), peer.Port() + 65536);
}

TEST_F(LinkFixture, UnusablePortOrAddressTextRaises) {
  struct Case {
    const char* address;
    const char* port;
    bool broadcast_raises;  // a broadcast reads only the port
  };
  const Case cases[] = {
      {"127.0.0.1", "30O10", true},       {"127.0.0.1", "", true},
      {"127.0.0.1", "99999999999", true}, {"192.168.1", "30010", false},
      {"localhost", "30010", false},      {"", "30010", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + ":" + c.port);
    inputs.SetAddress(c.address);
    inputs.SetPort(c.port);
    EXPECT_THROW(link.SendFrame(kFrame.data(), kFrame.size()), LinkAddressError);
    EXPECT_THROW(link.CanSendNow(false), LinkAddressError);
    if (c.broadcast_raises) {
      EXPECT_THROW(link.CanSendNow(true), LinkAddressError);
      EXPECT_THROW(link.BroadcastFrame(kFrame.data(), kFrame.size()), LinkAddressError);
    } else {
      EXPECT_TRUE(link.CanSendNow(true));
    }
  }
  // A port text with blanks around the digits is still a number.
  inputs.SetAddress("127.0.0.1");
  inputs.SetPort(" " + std::to_string(peer.Port()) + " ");
  EXPECT_TRUE(link.CanSendNow(false));
  link.SendFrame(kFrame.data(), kFrame.size());
  EXPECT_TRUE(peer.Receive());
}

TEST_F(LinkFixture, BroadcastGoesOverUdpEvenWithUsbSelected) {
  UdpPeer listener("0.0.0.0");
  inputs.SetPort(listener.Port());
  inputs.comm_port_index = DeviceLink::kUsbIndex;
  link.BroadcastFrame(kFrame.data(), kFrame.size());
  const auto got = listener.Receive();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, kFrame);
  EXPECT_TRUE(udp_link.BroadcastOutstanding());
  EXPECT_TRUE(link.CanSendNow(true));
  EXPECT_FALSE(link.CanSendNow(false));  // USB selected, port closed
}

TEST_F(LinkFixture, DatagramsFromAnotherHostCountOnlyWhileABroadcastIsOutstanding) {
  UdpPeer stranger("127.0.0.2");
  auto stranger_says = [&](std::uint8_t tag) {
    stranger.SendTo("127.0.0.1", udp.LocalPort(), {0x01, tag});
    CycleWhenReadable(udp.Descriptor());
  };

  stranger_says(1);
  EXPECT_TRUE(parsed.empty());
  EXPECT_FALSE(WaitReadable(udp.Descriptor(), 0)) << "the datagram must be consumed";

  link.BroadcastFrame(kFrame.data(), kFrame.size());
  stranger_says(2);
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0], (Bytes{0x01, 2}));

  link.SendFrame(kFrame.data(), kFrame.size());  // the next unicast ends the search
  EXPECT_FALSE(udp_link.BroadcastOutstanding());
  stranger_says(3);
  EXPECT_EQ(parsed.size(), 1u);

  const auto request = peer.Receive();
  ASSERT_TRUE(request);
  peer.Reply(*request, {0x01, 4});  // from the instrument's own address
  CycleWhenReadable(udp.Descriptor());
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[1], (Bytes{0x01, 4}));
}

// An answer and a doubled copy of it wait together. Without a send after the answer the copy
// is handed over in the next cycle, though the socket no longer shows it; a send after the
// answer throws it away first, as it does with anything waiting unread.
TEST_F(LinkFixture, ADatagramWaitingBehindTheAnswerIsDrainedByTheNextSendElseHandedOver) {
  for (const bool send_after : {false, true}) {
    SCOPED_TRACE(send_after);
    parsed.clear();
    link.SetCycleWork(
        [this](bool) {
          parsed.emplace_back(rx.Data(), rx.Data() + rx.RxLength);
          rx.RxLength = 0;
        },
        [this, send_after, sent = false]() mutable {
          if (send_after && !sent && parsed.size() == 1) {
            link.SendFrame(kFrame.data(), kFrame.size());
            sent = true;
          }
          return kWaitUntilWoken;
        });
    ASSERT_TRUE(peer.SendQueued(udp.LocalPort(), {0x01, 0x06, 1}, udp.Descriptor()));
    ASSERT_TRUE(peer.SendQueued(udp.LocalPort(), {0x01, 0x06, 2}, udp.Descriptor()));
    const int wait = link.EngineCycle();
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0], (Bytes{0x01, 0x06, 1}));
    if (send_after) {
      ASSERT_TRUE(peer.Receive());
    } else {
      EXPECT_EQ(wait, 0) << "the held copy must be read without waiting";
    }
    link.EngineCycle();
    const std::vector<Bytes> second_cycle(parsed.begin() + 1, parsed.end());
    if (send_after) {
      EXPECT_TRUE(second_cycle.empty());
    } else {
      EXPECT_EQ(second_cycle, (std::vector<Bytes>{{0x01, 0x06, 2}}));
    }
    EXPECT_FALSE(WaitReadable(udp.Descriptor(), 0));
  }
}

TEST_F(LinkFixture, DatagramOf16384BytesOrMoreIsIgnored) {
  peer.SendTo("127.0.0.1", udp.LocalPort(), Bytes(16384, 0x01));
  CycleWhenReadable(udp.Descriptor());
  EXPECT_TRUE(parsed.empty());
  peer.SendTo("127.0.0.1", udp.LocalPort(), Bytes(16383, 0x01));
  CycleWhenReadable(udp.Descriptor());
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].size(), 16383u);
}

TEST_F(LinkFixture, UsbCarriesFramesBothWaysAndEveryCycleStepsOnce) {
  inputs.comm_port_index = DeviceLink::kUsbIndex;
  inputs.SetPort("not a number");  // never read while USB is selected
  OpenSerialOnPty();
  EXPECT_TRUE(link.CanSendNow(false));
  link.SendFrame(kFrame.data(), kFrame.size());
  EXPECT_EQ(pty.Read(kFrame.size()), kFrame);

  link.EngineCycle();  // nothing arrived: the engine still steps
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(parsed.empty());

  pty.Write(kFrame);
  CycleWhenReadable(serial.Descriptor());
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0], kFrame);
  EXPECT_EQ(steps, 2);
}

TEST_F(LinkFixture, UsbWithThePortClosedPausesWithoutSteppingAndDropsFrames) {
  inputs.comm_port_index = DeviceLink::kUsbIndex;
  link.SendFrame(kFrame.data(), kFrame.size());  // dropped without a message
  EXPECT_EQ(link.EngineCycle(), 0);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(waiter.pauses, 1);
  EXPECT_EQ(waiter.last_pause_ms, DeviceLink::kClosedPortPauseMs);
  EXPECT_TRUE(outputs.SystemLines().empty());

  // Opened later, the port carries nothing of what was dropped.
  OpenSerialOnPty();
  link.EngineCycle();
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(pty.Read(1, std::chrono::milliseconds(50)).empty());
}

TEST_F(LinkFixture, BatchUpgradeReopensTheClosedPortFromTheCycle) {
  inputs.comm_port_index = DeviceLink::kUsbIndex;
  serial.SetPortName(pty.SlavePath());
  link.EngineCycle();
  EXPECT_FALSE(serial.Active()) << "no reopen without the batch-upgrade tick";
  inputs.auto_upgrade = true;
  link.EngineCycle();
  EXPECT_TRUE(serial.Active());
  EXPECT_EQ(steps, 0) << "the reopening cycle ends without a step";

  serial.SetActive(false);
  serial.SetPortName("/nonexistent/ttyVelmax");
  link.EngineCycle();  // the failing reopen is ignored
  EXPECT_FALSE(serial.Active());
  EXPECT_EQ(steps, 1) << "in batch mode the upgrade goes on while the instrument is away";
  EXPECT_TRUE(outputs.SystemLines().empty());
}

TEST_F(LinkFixture, ReopenSerialIgnoresErrors) {
  OpenSerialOnPty();
  link.ReopenSerial();
  EXPECT_TRUE(serial.Active());
  serial.SetPortName("/nonexistent/ttyVelmax");
  link.ReopenSerial();
  EXPECT_FALSE(serial.Active());
}

TEST_F(LinkFixture, SerialTextWhileUdpIsSelectedBecomesConsoleLines) {
  OpenSerialOnPty();
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"abc\nde", {"abc"}},                      // text after the last LF is dropped
      {"x\n", {"x"}},                            // ... and not joined to the next chunk
      {"one\r\n\ntwo\n", {"one\r", "", "two"}},  // CR stays in the line
      {"\xC4\xE3\xBA\xC3\n", {"你好"}},          // GB18030 to UTF-8
      {"\x81\x30\x81\x30\n", {"\xC2\x80"}},      // a four-byte GB18030 sequence
      {"a\xFF"
       "b\n",
       {"a\xEF\xBF\xBD"
        "b"}},  // an undecodable byte is replaced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto before = outputs.LuaLines().size();
    pty.Write(c.bytes);
    CycleWhenReadable(serial.Descriptor());
    const auto lines = outputs.LuaLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + before, lines.end()), c.lines);
    EXPECT_EQ(link.ConsoleTextLength(), 0u);
  }
  EXPECT_TRUE(parsed.empty()) << "console text never reaches the reply parser";
}

TEST_F(LinkFixture, ConsoleDecoderCanBeReplaced) {
  OpenSerialOnPty();
  link.SetConsoleDecoder([](const std::uint8_t* bytes, std::size_t n) {
    return "<" + std::string(reinterpret_cast<const char*>(bytes), n) + ">";
  });
  pty.Write("hi\n");
  CycleWhenReadable(serial.Descriptor());
  EXPECT_EQ(outputs.LuaLines(), std::vector<std::string>{"<hi>"});
}

TEST_F(LinkFixture, ReadAndStepErrorsAreLoggedAndTheCycleGoesOn) {
  inputs.comm_port_index = DeviceLink::kUsbIndex;
  OpenSerialOnPty();
  pty.CloseMaster();  // the next read finds the port gone
  step_error = true;
  link.EngineCycle();
  EXPECT_EQ(outputs.SystemLines(), (std::vector<std::string>{"读取数据异常", "执行UserCmd异常"}));
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(serial.Active());
}

TEST_F(LinkFixture, PollDescriptorsFollowTheSelectedLink) {
  int fds[4];
  ASSERT_EQ(link.PollDescriptors(fds, 4), 1u);
  EXPECT_EQ(fds[0], udp.Descriptor());
  OpenSerialOnPty();
  ASSERT_EQ(link.PollDescriptors(fds, 4), 2u);
  EXPECT_EQ(fds[1], serial.Descriptor());
  inputs.comm_port_index = DeviceLink::kUsbIndex;
  ASSERT_EQ(link.PollDescriptors(fds, 4), 1u);
  EXPECT_EQ(fds[0], serial.Descriptor());
}

TEST_F(LinkFixture, ArrivingBytesMakeTheNextCycleFollowAtOnceElseTheStepDecides) {
  step_pace = kWaitUntilWoken;
  EXPECT_EQ(link.EngineCycle(), kWaitUntilWoken);
  peer.SendTo("127.0.0.1", udp.LocalPort(), {0x01, 0x06});
  ASSERT_TRUE(WaitReadable(udp.Descriptor()));
  EXPECT_EQ(link.EngineCycle(), 0);
  step_error = true;  // a failing step waits rather than rests
  EXPECT_EQ(link.EngineCycle(), 1);
}

// The answer that ends an exchange came: the engine steps on in the same cycle until its next
// request is out, without reading the link again, and the thread then waits for that answer.
TEST_F(LinkFixture, AfterArrivingBytesTheEngineStepsOnUntilItsRequestIsOut) {
  link.SetCycleWork([this](bool) { rx.RxLength = 0; },
                    [this] {
                      if (++steps < 3) return 0;  // steps that move on without a send
                      link.SendFrame(kFrame.data(), kFrame.size());
                      return 50;
                    });
  peer.SendTo("127.0.0.1", udp.LocalPort(), {0x01, 0x06});
  ASSERT_TRUE(WaitReadable(udp.Descriptor()));
  EXPECT_EQ(link.EngineCycle(), 50);
  EXPECT_EQ(steps, 3);
  ASSERT_TRUE(peer.Receive());
}

// An unusable address or port text: the step is tried again at most every 100 ms, Memo1 gets
// its line once until the text changes, the status bar names the box, and the cause goes to
// the diagnostic log. Mended, the status bar clears.
TEST_F(LinkFixture, AnUnusableAddressOrPortIsReportedOnceAndRetriedAtMostEvery100Ms) {
  FakeClock clock;
  link.SetClock(&clock);
  int sends = 0;
  link.SetCycleWork([](bool) {},
                    [&] {
                      ++sends;
                      link.SendFrame(kFrame.data(), kFrame.size());
                      return 1;
                    });
  struct Case {
    std::string address, port, problem;
  } const cases[] = {
      {"127.0.0.1 ", "", "Norvane IP地址无效：“127.0.0.1 ”"},
      {"999.1.1.1", "", "Norvane IP地址无效：“999.1.1.1”"},
      {"127.0.0.1", "abc", "端口号无效：“abc”"},
  };
  std::size_t lines = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address + "|" + c.port);
    inputs.SetAddress(c.address);
    inputs.SetPort(c.port.empty() ? std::to_string(peer.Port()) : c.port);
    sends = 0;
    for (int i = 0; i < 100; ++i) {  // one second in cycles of 10 ms
      link.EngineCycle();
      clock.Advance(10);
    }
    EXPECT_LE(sends, 11);
    EXPECT_GE(sends, 9);
    EXPECT_EQ(outputs.SystemLines().size(), ++lines);
    EXPECT_EQ(outputs.SystemLines().back(), "执行UserCmd异常");
    EXPECT_EQ(outputs.LinkProblems().back(), c.problem);
    EXPECT_NE(outputs.Diagnostics().back().find("not a valid"), std::string::npos);
  }
  inputs.SetAddress("127.0.0.1");
  inputs.SetPort(peer.Port());
  for (int i = 0; i < 20; ++i) {
    link.EngineCycle();
    clock.Advance(10);
  }
  EXPECT_EQ(outputs.LinkProblems().back(), "");
  EXPECT_EQ(outputs.SystemLines().size(), lines);
  ASSERT_TRUE(peer.Receive());
}

// A serial reply cut short is judged once no byte has come for the inter-byte gap, not
// before, and the thread is told to wake for it.
TEST_F(LinkFixture, ACutReplyIsJudgedAfterTheInterByteGap) {
  FakeClock clock;
  link.SetClock(&clock);
  std::vector<bool> flushes;
  link.SetCycleWork([&](bool flush) { flushes.push_back(flush); }, [] { return kWaitUntilWoken; });
  inputs.comm_port_index = DeviceLink::kUsbIndex;
  OpenSerialOnPty();
  pty.Write(Bytes{0x01, 0x03, 0x00});
  CycleWhenReadable(serial.Descriptor());
  EXPECT_EQ(flushes, std::vector<bool>{false});
  clock.Advance(DeviceLink::kInterByteGapMs - 5);
  EXPECT_EQ(link.EngineCycle(), 5);
  clock.Advance(5);
  EXPECT_EQ(link.EngineCycle(), 0);
  EXPECT_EQ(flushes, (std::vector<bool>{false, true}));
  EXPECT_EQ(rx.RxLength, 0);
  EXPECT_EQ(link.EngineCycle(), kWaitUntilWoken) << "nothing left to wait for";
}

TEST_F(LinkFixture, WakeReachesTheWaiter) {
  link.Wake();
  EXPECT_EQ(waiter.wakes, 1);
}

// A stream of the test's own in place of the serial transport: a peer that never runs dry,
// or one with nothing to say, and every read and frame counted.
class FakeStream : public Transport {
 public:
  bool Stream() const override { return true; }
  bool Open() const override { return true; }
  void Send(const std::uint8_t* bytes, std::size_t n) override {
    sent.emplace_back(bytes, bytes + n);
  }
  Received Receive(std::uint8_t* buffer, std::size_t max) override {
    ++reads;
    Received got;
    if (endless && max > 0) {
      buffer[0] = 0xFF;
      got.length = 1;
    }
    return got;
  }
  int Descriptor() const override { return -1; }

  bool endless = false;
  int reads = 0;
  std::vector<Bytes> sent;
};

struct FakeStreamFixture : ::testing::Test {
  FakeStreamFixture() : link(stream, udp_link, inputs, outputs, rx) {
    inputs.comm_port_index = DeviceLink::kUsbIndex;
  }

  FakeStream stream;
  UdpClient udp;
  FakeLinkInputs inputs;
  FakeLinkOutputs outputs;
  UdpTransport udp_link{udp, inputs};
  RxBuffer rx;
  DeviceLink link;
};

TEST_F(FakeStreamFixture, TheDrainBeforeASendEndsEvenWhenThePeerNeverStops) {
  stream.endless = true;
  rx.Append(kFrame.data(), 3);  // a piece of an earlier reply
  link.SendFrame(kFrame.data(), kFrame.size());
  EXPECT_EQ(stream.reads, Transport::kMaxDrainReads);
  EXPECT_EQ(stream.sent, std::vector<Bytes>{kFrame});
  EXPECT_EQ(rx.RxLength, 0);
}

// The cycle's own read found nothing a moment ago: the step's request goes out without
// reading the link again.
TEST_F(FakeStreamFixture, AnInputFoundEmptyByTheCycleIsNotReadAgainBeforeTheSend) {
  link.SetCycleWork([](bool) {},
                    [this] {
                      link.SendFrame(kFrame.data(), kFrame.size());
                      return 1;
                    });
  link.EngineCycle();
  EXPECT_EQ(stream.reads, 1);
  EXPECT_EQ(stream.sent, std::vector<Bytes>{kFrame});
  link.SendFrame(kFrame.data(), kFrame.size());  // outside a cycle: drained as always
  EXPECT_EQ(stream.reads, 2);
}

}  // namespace
}  // namespace velmax
