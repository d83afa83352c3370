// SPDX-License-Identifier: GPL-3.0-or-later
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <vector>

#include "link/udp_client.h"
#include "support/udp_peer.h"

namespace velmax {
namespace {

using testing::UdpPeer;

// A text that does not parse fails the test but does not end it: gtest's ASSERT macros need a void
// function, and this one returns the address.
std::uint32_t Loopback(const char* text) {
  std::uint32_t address = 0;
  EXPECT_TRUE(UdpClient::ParseIPv4(text, &address));
  return address;
}

// Waits up to 10 seconds and leaves as soon as the socket has something to read; a timeout (0) and
// an error (-1) both give false. The tests call it before a read because Receive returns 0 at once
// when nothing has arrived.
bool WaitReadable(int fd) {
  pollfd pfd{fd, POLLIN, 0};
  return ::poll(&pfd, 1, 10000) > 0;
}

TEST(UdpClient, BoundToAnEphemeralPortWithoutAddressReuse) {
  UdpClient client;
  EXPECT_NE(client.LocalPort(), 0);
  // Starts at -1, so that the 0 expected below must have been written by getsockopt.
  int reuse = -1;
  socklen_t length = sizeof reuse;
  ASSERT_EQ(::getsockopt(client.Descriptor(), SOL_SOCKET, SO_REUSEADDR, &reuse, &length), 0);
  EXPECT_EQ(reuse, 0);
}

TEST(UdpClient, SendsOneDatagramAndReceivesTheAnswerWithItsSender) {
  UdpClient client;
  UdpPeer peer;
  const std::vector<std::uint8_t> frame{0x01, 0x06, 0x01, 0x43, 0x00, 0x01, 0xB8, 0x22};
  ASSERT_TRUE(client.SendTo(Loopback("127.0.0.1"), peer.Port(), frame.data(), frame.size()));
  const auto got = peer.Receive();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, frame);
  // The source port the peer saw is the bound one, so an answer sent to it comes back to this
  // client.
  EXPECT_EQ(got->from_port, client.LocalPort());

  std::uint8_t buffer[16384];
  UdpEndpoint sender;
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, &sender), 0u);  // nothing waits yet

  peer.Reply(*got, {0x01, 0x06, 0x01});
  ASSERT_TRUE(WaitReadable(client.Descriptor()));
  ASSERT_EQ(client.Receive(buffer, sizeof buffer, &sender), 3u);
  EXPECT_EQ(buffer[2], 0x01);
  EXPECT_EQ(sender.AddressText(), "127.0.0.1");
  EXPECT_EQ(sender.port, peer.Port());
}

TEST(UdpClient, ReportsTheFullLengthOfAnOversizedDatagram) {
  UdpClient client;
  UdpPeer peer;
  peer.SendTo("127.0.0.1", client.LocalPort(), std::vector<std::uint8_t>(20000, 0x5A));
  ASSERT_TRUE(WaitReadable(client.Descriptor()));
  std::vector<std::uint8_t> buffer(16384);
  UdpEndpoint sender;
  // The result is the length of the datagram, not the number of bytes stored: 20000 for a buffer
  // of 16384. A caller must compare it with its buffer size before using it as a count.
  EXPECT_EQ(client.Receive(buffer.data(), buffer.size(), &sender), 20000u);
  // The 3616 bytes that did not fit are gone; they do not come out as a second datagram.
  EXPECT_EQ(client.Receive(buffer.data(), buffer.size(), &sender), 0u);
}

// Two datagrams are taken from the system in one call; the second is held and comes out next,
// first, whole and with its sender, and only a read that had none behind tells so.
TEST(UdpClient, TellsWhetherAnotherDatagramWaitedBehindTheOneTaken) {
  UdpClient client;
  UdpPeer peer;
  std::vector<std::uint8_t> buffer(16384);
  UdpEndpoint sender;
  // Starts false, so that the first true has to come from Receive.
  bool none_behind = false;

  ASSERT_TRUE(peer.SendQueued(client.LocalPort(), {1, 2, 3}, client.Descriptor()));
  EXPECT_EQ(client.Receive(buffer.data(), buffer.size(), &sender, &none_behind), 3u);
  EXPECT_TRUE(none_behind);

  ASSERT_TRUE(peer.SendQueued(client.LocalPort(), {4, 5}, client.Descriptor()));
  ASSERT_TRUE(peer.SendQueued(client.LocalPort(), std::vector<std::uint8_t>(20000, 6),
                              client.Descriptor()));
  ASSERT_TRUE(peer.SendQueued(client.LocalPort(), {7}, client.Descriptor()));
  EXPECT_EQ(client.Receive(buffer.data(), buffer.size(), &sender, &none_behind), 2u);
  EXPECT_EQ(buffer[1], 5);
  EXPECT_FALSE(none_behind);
  // Wipes what the first read left; the sender is the same peer, so an old port would let the
  // check below pass unnoticed.
  buffer[0] = 0;
  sender = {};
  // The held one is not in the socket any more, yet it is taken without a wait.
  EXPECT_EQ(client.Receive(buffer.data(), buffer.size(), &sender, &none_behind), 20000u);
  EXPECT_EQ(buffer[0], 6);
  // Index 16383 is the last of the buffer: the held datagram fills it to the end even though it
  // was fetched during the read before.
  EXPECT_EQ(buffer[16383], 6);
  EXPECT_EQ(sender.port, peer.Port());
  EXPECT_FALSE(none_behind);
  EXPECT_EQ(client.Receive(buffer.data(), buffer.size(), &sender, &none_behind), 1u);
  EXPECT_EQ(buffer[0], 7);
  EXPECT_TRUE(none_behind);
  // A read that finds nothing reports 0 and also that none is behind.
  EXPECT_EQ(client.Receive(buffer.data(), buffer.size(), &sender, &none_behind), 0u);
  EXPECT_TRUE(none_behind);
}

TEST(UdpClient, BroadcastsToTheLoopbackBroadcastAddress) {
  UdpClient client;
  UdpPeer listener("0.0.0.0");  // a broadcast reaches wildcard-bound sockets only
  const std::vector<std::uint8_t> frame{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x03};
  ASSERT_TRUE(
      client.Broadcast(Loopback("127.255.255.255"), listener.Port(), frame.data(), frame.size()));
  const auto got = listener.Receive();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, frame);
}

TEST(UdpClient, ParsesDottedIPv4AddressesOnly) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Three parts, a part above 255, a trailing blank and IPv6 are refused; inet_aton, for one,
  // would take "192.168.1".
  const Case cases[] = {{"127.0.0.1", true},   {"10.1.2.3", true}, {"192.168.1", false},
                        {"256.0.0.1", false},  {"", false},        {"abc", false},
                        {"127.0.0.1 ", false}, {"::1", false}};
  for (const Case& c : cases) {
    std::uint32_t address = 0;
    // The quotes make the empty text and the trailing blank visible in a failure message.
    EXPECT_EQ(UdpClient::ParseIPv4(c.text, &address), c.ok) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace velmax
