// SPDX-License-Identifier: GPL-3.0-or-later
// norvane-sim as a process on loopback: discovery by broadcast, Lua print datagrams, the
// firmware image written by --image-out, and a clean stop on SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/register_map.h"
#include "link/modbus_frames.h"
#include "link/request_builder.h"
#include "link/serial_device.h"
#include "tests/support/recording_sink.h"
#include "tests/support/sim_process.h"

namespace {

namespace reg = velmax::reg;
using velmax::testing::SimProcess;
// Starts the simulator as a separate process for each test and talks to it from outside, over UDP
// on loopback or through a pseudo-terminal path. In the UDP tests, Host turns builder calls into a
// frame and UdpPeer carries it as one datagram and waits for the answer. In the pty tests, a
// SerialDevice writes the recorded frame and ReadReply gathers the bytes that come back. Tests
// first check that the simulator reported a port, since the later steps depend on a running
// process. Waits for replies are bounded by the deadline below, so a silent simulator shows up as
// an empty or short reply.
constexpr int kDeadlineMs = velmax::testing::kSimDeadlineMs;

// Takes address and port in host byte order and converts both, so INADDR_LOOPBACK and the
// broadcast constant can be passed as they are.
sockaddr_in Loopback(std::uint32_t host, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(host);
  a.sin_port = htons(port);
  return a;
}

// Owns one UDP socket from construction to destruction. The socket also queues datagrams nobody
// has read yet, and several tests rely on that to look at a second reply or at the order of
// arrival.
class UdpPeer {
 public:
  UdpPeer() {
    // Close-on-exec keeps the descriptor out of a simulator process spawned later, which matters
    // where the console socket is made before the simulator.
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Without this option the kernel refuses a sendto() to a broadcast address.
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Port 0 lets the kernel choose a free port, so parallel runs do not collide; Port() asks for
    // the number afterwards.
    sockaddr_in a = Loopback(INADDR_LOOPBACK, 0);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~UdpPeer() { close(fd_); }
  int Descriptor() const { return fd_; }
  std::uint16_t Port() const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
  }
  void SendTo(std::uint32_t host, std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
    sockaddr_in to = Loopback(host, port);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // One datagram within the deadline; empty when none came.
  std::vector<std::uint8_t> Receive(sockaddr_in* from = nullptr) {
    pollfd fd{fd_, POLLIN, 0};
    // A timeout (0) and a poll error (-1) both end as an empty vector, so callers only have to
    // check for emptiness.
    if (poll(&fd, 1, kDeadlineMs) <= 0) return {};
    // Larger than any UDP payload, so a datagram is never cut short and size checks see its true
    // length.
    std::vector<std::uint8_t> bytes(65536);
    sockaddr_in sender{};
    socklen_t n = sizeof sender;
    const ssize_t got =
        recvfrom(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sender), &n);
    if (from != nullptr) *from = sender;
    // A failed recvfrom() returns -1, which must not reach resize() as a huge unsigned size; it
    // becomes an empty result instead.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  }

 private:
  int fd_ = -1;
};

// The frames of the host's own request builders, sent to the simulator one datagram each.
class Host {
 public:
  Host(UdpPeer& peer, std::uint16_t port) : peer_(peer), port_(port), builder_(sink_, in_flight_) {}
  // Clears the sink before handing out the builder, because Send() takes frame 0: without this it
  // would send the first request again. Call it anew for every request.
  velmax::RequestBuilder& Build() {
    sink_.Clear();
    return builder_;
  }
  void Send(std::uint32_t host = INADDR_LOOPBACK) {
    const auto frames = sink_.Frames();
    // at() throws when no request was built since the last Build(), rather than sending garbage.
    peer_.SendTo(host, port_, frames.at(0).bytes);
  }
  // Returns the next datagram in the queue, not necessarily the answer to this request: an unread
  // reply from an earlier exchange would come out first. Tests that expect two datagrams therefore
  // read the second one themselves.
  std::vector<std::uint8_t> Exchange() {
    Send();
    return peer_.Receive();
  }

 private:
  // Only a reference, so the peer has to be declared before the Host and outlive it.
  UdpPeer& peer_;
  std::uint16_t port_;
  // The sink and the in-flight record stand before the builder because members are constructed in
  // declaration order and the builder is given both.
  velmax::testing::RecordingSink sink_;
  velmax::ExchangeInFlight in_flight_;
  velmax::RequestBuilder builder_;
};

constexpr std::uint32_t kLoopbackBroadcast = 0x7FFFFFFF;  // 127.255.255.255

TEST(SimProcess, DiscoveryBroadcastGetsTheIdentityWithTheBoundAddress) {
  SimProcess sim({"--mac", "02-11-22-33-44-55", "--print-port", "0"});
  ASSERT_NE(sim.Port(), 0);
  UdpPeer peer;
  Host host(peer, sim.Port());
  sockaddr_in from{};
  // The host's discovery datagram.
  peer.SendTo(kLoopbackBroadcast, sim.Port(),
              std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x03, 0xFF, 0x00,
                                        0x00, 0x15, 0xB4, 0x11});
  const std::vector<std::uint8_t> reply = peer.Receive(&from);
  // 6 bytes of MAC address, then a 47-byte frame: 3 header bytes, 21 registers of 2 bytes and 2
  // CRC bytes.
  ASSERT_EQ(reply.size(), 53u);
  // The reply comes from the unicast address, so the host's sender check accepts it.
  EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ntohs(from.sin_port), sim.Port());
  const std::vector<std::uint8_t> mac = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.begin() + 6), mac);
  // The CRC covers the frame alone, so the MAC prefix is stepped over first.
  const std::uint8_t* frame = reply.data() + 6;
  EXPECT_TRUE(velmax::CrcOk(frame, 47));
  // Offsets count from the data after the 3 header bytes. Byte 16 is register 8 of the identity
  // block, so the MAC fills registers 8 to 10 and the IP address registers 11 and 12.
  EXPECT_EQ(std::vector<std::uint8_t>(frame + 3 + 16, frame + 3 + 22), mac);
  EXPECT_EQ(std::vector<std::uint8_t>(frame + 3 + 22, frame + 3 + 26),
            (std::vector<std::uint8_t>{127, 0, 0, 1}));
  // Byte 34 of the data is register 17 of the block, high byte first.
  EXPECT_EQ(velmax::ReadU16BE(frame + 3 + 34), sim.Port());

  // A broadcast for another MAC stays unanswered; the unicast status poll still works.
  host.Build().Broadcast03H({0x02, 0, 0, 0, 0, 9}, reg::kIdentityBlock, reg::kIdentityBlockCount);
  host.Send(kLoopbackBroadcast);
  host.Build().Request03H(reg::kStatusBlock, reg::kStatusBlockCount);
  // No waiting for silence is needed: a wrong answer to the broadcast would be queued ahead of the
  // status reply and be returned here instead.
  const std::vector<std::uint8_t> status = host.Exchange();  // the first datagram to arrive
  ASSERT_EQ(status.size(), 53u);
  // The size alone cannot tell the replies apart, as 6 + 47 and 5 + 48 both make 53. A discovery
  // reply would start with the MAC byte 0x02, a status reply starts with the slave address.
  EXPECT_EQ(status[0], 0x01);
  EXPECT_EQ(status[2], 48);
}

TEST(SimProcess, LuaPrintArrivesOnThePrintPortAsGb18030Bytes) {
  // Bound before the simulator starts, because its port number goes into the command line.
  UdpPeer console;  // the host's print listener, on a port of the test's choosing
  SimProcess sim({"--print-port", std::to_string(console.Port())});
  ASSERT_NE(sim.Port(), 0);
  UdpPeer peer;
  Host host(peer, sim.Port());
  // Spelled as hex escapes so that the bytes do not depend on the encoding of this source file.
  const std::string text = "print(\"\xC4\xE3\xBA\xC3\")";  // print("你好") in GB18030
  host.Build().Request65H(reinterpret_cast<const std::uint8_t*>(text.data()),
                          static_cast<std::uint32_t>(text.size()));
  std::vector<std::uint8_t> ack = host.Exchange();
  EXPECT_EQ(ack.size(), 5u);
  EXPECT_EQ(console.Receive(), (std::vector<std::uint8_t>{0xC4, 0xE3, 0xBA, 0xC3, 0x0D, 0x0A}));
}

TEST(SimProcess, FirmwareImageComesBackThroughImageOutAndSigtermStopsCleanly) {
  char folder_template[] = "/tmp/norvane-sim-test-XXXXXX";
  // mkdtemp() writes the final name into its argument, hence the writable array instead of a
  // string literal.
  const std::string folder = mkdtemp(folder_template);
  const std::string image_path = folder + "/image.bin";
  const std::string pty_path = folder + "/ttyNorvane";
  SimProcess sim({"--print-port", "0", "--image-out", image_path, "--pty", pty_path});
  ASSERT_NE(sim.Port(), 0);
  struct stat link {};
  // lstat() looks at the link itself, not at the device it points to.
  EXPECT_EQ(lstat(pty_path.c_str(), &link), 0);

  std::vector<std::uint8_t> image(1300);
  // Mixing in the higher bits makes each 256-byte stretch differ: bytes 0, 256 and 512 become 0, 1
  // and 2. A plain counter would repeat and hide swapped blocks.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
  UdpPeer peer;
  Host host(peer, sim.Port());
  host.Build().Request06H(reg::kReset, reg::kEnterBootLoader);
  ASSERT_EQ(host.Exchange().size(), 8u);
  // The last two words hold the image size as 32 bits, high word first; 1300 fits the low word, so
  // the fourth stays 0.
  const std::uint16_t description[5] = {0, 0x0802, 0, 0, static_cast<std::uint16_t>(image.size())};
  host.Build().Request10H(reg::kImageDescription, 5, description);
  ASSERT_EQ(host.Exchange().size(), 8u);
  // Sector 0 is enough, since a sector holds 131072 bytes.
  host.Build().Request06H(reg::kEraseSector, 0);
  ASSERT_EQ(host.Exchange().size(), 8u);
  // 1300 / 512 is 2, so blocks 0, 1 and 2 go out. The <= also gives a size that is a multiple of
  // 512 a closing block with no valid bytes.
  for (std::uint16_t block = 0; block <= image.size() / 512; ++block) {
    std::vector<std::uint8_t> area(512, 0);
    const std::size_t from = 512u * block;
    // Blocks 0 and 1 carry 512 valid bytes, block 2 starts at 1024 and carries 276; the rest of
    // its area stays zero.
    const std::size_t valid = std::min<std::size_t>(512, image.size() - from);
    std::copy(image.begin() + from, image.begin() + from + valid, area.begin());
    host.Build().Request15H(reg::kFirmwareLengthByte, block, 512, static_cast<std::uint16_t>(valid),
                            area.data());
    ASSERT_EQ(host.Exchange().size(), 6u);
  }
  host.Build().Request06H(reg::kTransferEnd, 1);
  ASSERT_EQ(host.Exchange().size(), 8u);  // the file is written before the acknowledgement

  std::ifstream file(image_path, std::ios::binary);
  // Stream-buffer iterators take every byte, whitespace included. The extra parentheses keep this
  // from being parsed as a function declaration.
  const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
  EXPECT_EQ(written, image);

  EXPECT_EQ(sim.Stop(), 0);
  // A link left dangling would still satisfy lstat(), so failure here means the path itself was
  // removed.
  EXPECT_NE(lstat(pty_path.c_str(), &link), 0);  // the link is gone with the program
  // The image has to go first, because rmdir() only removes an empty directory.
  std::remove(image_path.c_str());
  rmdir(folder.c_str());
}

// Velmax's own serial device opens the pty link and gets whole replies, the longest included.
// Reads from an open host port until `expected` bytes came or the deadline passed.
std::vector<std::uint8_t> ReadReply(velmax::SerialDevice& port, std::size_t expected) {
  std::vector<std::uint8_t> reply;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  // Also ends when the port goes inactive, so a lost device does not use up the whole deadline.
  while (reply.size() < expected && std::chrono::steady_clock::now() < end && port.Active()) {
    pollfd fd{port.Descriptor(), POLLIN, 0};
    // Short waits let the loop look at the deadline and the port state again; the result is not
    // needed, as a read of 0 bytes adds nothing.
    poll(&fd, 1, 100);
    std::uint8_t chunk[4096];
    const std::size_t n = port.Read(chunk, sizeof chunk);
    // A read is not limited to the bytes still expected, so surplus bytes end up in the reply and
    // fail the caller's exact size check.
    reply.insert(reply.end(), chunk, chunk + n);
  }
  return reply;
}

TEST(SimProcess, HostSerialDeviceOpensThePtyAndGetsWholeReplies) {
  char folder_template[] = "/tmp/norvane-sim-test-XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const std::string pty_path = folder + "/ttyNorvane";
  SimProcess sim({"--print-port", "0", "--pty", pty_path});
  ASSERT_NE(sim.Port(), 0);

  velmax::SerialDevice port;
  port.SetPortName(pty_path);
  port.SetActive(true);
  ASSERT_TRUE(port.Active());
  velmax::testing::RecordingSink sink;
  velmax::ExchangeInFlight in_flight;
  velmax::RequestBuilder host(sink, in_flight);
  auto exchange = [&](std::size_t expected) {
    // The sink is not cleared here, so the newest request is the last frame, not the first.
    const std::vector<std::uint8_t> request = sink.Frames().back().bytes;
    port.Write(request.data(), request.size());
    return ReadReply(port, expected);
  };
  host.Request03H(reg::kCalibBlock, reg::kCalibBlockCount);
  // 232 registers of 2 bytes plus 5 bytes of address, function, byte count and CRC make 469.
  std::vector<std::uint8_t> reply = exchange(469);
  ASSERT_EQ(reply.size(), 469u);
  EXPECT_TRUE(velmax::CrcOk(reply.data(), reply.size()));
  host.Request06H(reg::kStartReadout, 1);
  // A single-register write is acknowledged by an exact echo of the request.
  EXPECT_EQ(exchange(8), sink.Frames().back().bytes);
  host.Request03H(reg::kCh1WaveBlock, 512);
  reply = exchange(1029);
  ASSERT_EQ(reply.size(), 1029u);
  EXPECT_TRUE(velmax::CrcOk(reply.data(), reply.size()));

  port.SetActive(false);
  EXPECT_EQ(sim.Stop(), 0);
  rmdir(folder.c_str());
}

TEST(SimProcess, SplitAndDelayedRepliesArriveInTwoPiecesThatMakeTheWholeReply) {
  SimProcess sim({"--print-port", "0", "--split", "1", "--delay", "30", "--seed", "5"});
  ASSERT_NE(sim.Port(), 0);
  UdpPeer peer;
  Host host(peer, sim.Port());
  for (int i = 0; i < 3; ++i) {
    host.Build().Request03H(reg::kStatusBlock, reg::kStatusBlockCount);
    // Exchange() returns only the first piece; the second is still to be read. An empty vector for
    // either means that the reply was not split or did not come in time.
    std::vector<std::uint8_t> first = host.Exchange();
    const std::vector<std::uint8_t> second = peer.Receive();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    first.insert(first.end(), second.begin(), second.end());
    ASSERT_EQ(first.size(), 53u);
    EXPECT_TRUE(velmax::CrcOk(first.data(), first.size()));
  }
}

// A pulled cable: the host's port hangs up and the path goes away; the instrument comes back
// behind the same path under another /dev/pts number, with the registers it had.
TEST(SimProcess, UnplugHangsUpThePortAndReplugComesBackAtTheSamePathWithItsState) {
  char folder_template[] = "/tmp/norvane-sim-test-XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const std::string pty_path = folder + "/ttyNorvane";
  SimProcess sim(
      {"--print-port", "0", "--pty", pty_path, "--unplug-after", "1.5", "--unplug-for", "1"});
  ASSERT_NE(sim.Port(), 0);
  // readlink() adds no terminator. The zeroed buffer, with its last byte held back in the call,
  // supplies it.
  char first_target[256] = {};
  ASSERT_GT(readlink(pty_path.c_str(), first_target, sizeof first_target - 1), 0);

  velmax::SerialDevice port;
  port.SetPortName(pty_path);
  port.SetActive(true);
  velmax::testing::RecordingSink sink;
  velmax::ExchangeInFlight in_flight;
  velmax::RequestBuilder host(sink, in_flight);
  // Sets a value that can be recognised after the replug; the exchange has to be over before the
  // unplug time runs out.
  host.Request06H(reg::kDacVoltMv, 1234);
  port.Write(sink.Frames().back().bytes.data(), sink.Frames().back().bytes.size());
  EXPECT_EQ(ReadReply(port, 8), sink.Frames().back().bytes);

  sim.ReadUntil("norvane-sim: pty unplugged");
  // The next read finds the port gone.
  pollfd fd{port.Descriptor(), POLLIN, 0};
  // poll() reports a hang-up even though only POLLIN was asked for, so it returns 1 without any
  // data.
  ASSERT_EQ(poll(&fd, 1, kDeadlineMs), 1);
  std::uint8_t chunk[16];
  EXPECT_THROW(port.Read(chunk, sizeof chunk), velmax::SerialError);
  EXPECT_FALSE(port.Active());
  struct stat link {};
  EXPECT_NE(lstat(pty_path.c_str(), &link), 0) << "the path disappears while unplugged";

  ASSERT_NE(sim.ReadUntil("norvane-sim: pty replugged").find("replugged"), std::string::npos);
  char second_target[256] = {};
  ASSERT_GT(readlink(pty_path.c_str(), second_target, sizeof second_target - 1), 0);
  EXPECT_STRNE(first_target, second_target) << "a new device number, as after re-enumeration";
  // The port name is still set, so activating again opens the same path, now leading to the new
  // device.
  port.SetActive(true);
  ASSERT_TRUE(port.Active());
  host.Request03H(reg::kDacVoltMv, 1);
  port.Write(sink.Frames().back().bytes.data(), sink.Frames().back().bytes.size());
  const std::vector<std::uint8_t> reply = ReadReply(port, 7);
  ASSERT_EQ(reply.size(), 7u);
  EXPECT_EQ(velmax::ReadU16BE(reply.data() + 3), 1234) << "the instrument kept its state";

  port.SetActive(false);
  EXPECT_EQ(sim.Stop(), 0);
  rmdir(folder.c_str());
}

// USB packets: the reply comes in 64-byte pieces with 1-5 ms between them, never faster than
// 200,000 bytes/s, and whole.
TEST(SimProcess, PtyRepliesComeInPacedPiecesWithGaps) {
  char folder_template[] = "/tmp/norvane-sim-test-XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const std::string pty_path = folder + "/ttyNorvane";
  SimProcess sim({"--print-port", "0", "--pty", pty_path, "--piece", "64", "--gap", "1-5", "--rate",
                  "200000"});
  ASSERT_NE(sim.Port(), 0);
  velmax::SerialDevice port;
  port.SetPortName(pty_path);
  port.SetActive(true);
  velmax::testing::RecordingSink sink;
  velmax::ExchangeInFlight in_flight;
  velmax::RequestBuilder host(sink, in_flight);
  host.Request03H(reg::kCh1WaveBlock, reg::kWaveBlockRegisters);
  // Taken before the write, so delays in the test can only lengthen the measured time and never
  // break the lower bound.
  const auto start = std::chrono::steady_clock::now();
  port.Write(sink.Frames().back().bytes.data(), sink.Frames().back().bytes.size());
  const std::vector<std::uint8_t> reply = ReadReply(port, 1029);
  // 1029 bytes in pieces of 64 make 17 pieces with 16 gaps, at least 16 ms. At 200,000 bytes/s the
  // bytes take 5.145 ms, so the bound is 21.145 ms.
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(reply.size(), 1029u);
  EXPECT_TRUE(velmax::CrcOk(reply.data(), reply.size()));
  // 16 gaps of at least 1 ms, and 5.1 ms of wire time.
  EXPECT_GE(took, std::chrono::microseconds(16 * 1000 + 5145));
  port.SetActive(false);
  EXPECT_EQ(sim.Stop(), 0);
  rmdir(folder.c_str());
}

// Each aimed fault hits its own request and leaves the others alone.
TEST(SimProcess, AimedFaultsHitTheirTargetsOnly) {
  // Each fault names its target after the @: a register address, optionally with the occurrence to
  // hit, or a function code. The requests below meet the targets one after another.
  SimProcess sim({"--print-port", "0", "--fault", "double@reg=0x0040", "--fault",
                  "bytecount@reg=0x0008,nth=2", "--fault", "stray:0x7E@reg=0x0180", "--fault",
                  "exception:6@fn=06", "--fault", "late:400@reg=0xC000"});
  ASSERT_NE(sim.Port(), 0);
  UdpPeer peer;
  Host host(peer, sim.Port());

  host.Build().Request03H(reg::kRawReadings, reg::kRawReadingsCount);
  const std::vector<std::uint8_t> raw = host.Exchange();
  // Reading the duplicate also takes it off the queue; left there, it would pass for the answer to
  // the status request.
  EXPECT_EQ(peer.Receive(), raw) << "the same reply twice";

  host.Build().Request03H(reg::kStatusBlock, reg::kStatusBlockCount);
  std::vector<std::uint8_t> status = host.Exchange();
  ASSERT_EQ(status.size(), 53u);
  EXPECT_EQ(status[2], 48) << "the first status read is left alone";
  host.Build().Request03H(reg::kStatusBlock, reg::kStatusBlockCount);
  status = host.Exchange();
  ASSERT_EQ(status.size(), 53u);
  EXPECT_EQ(status[2], 50) << "the second says two bytes more than it holds";
  // The CRC matches the altered count, so only the count against the real length gives the fault
  // away.
  EXPECT_TRUE(velmax::CrcOk(status.data(), status.size()));

  host.Build().Request03H(reg::kClock, reg::kClockCount);
  const std::vector<std::uint8_t> clock = host.Exchange();
  ASSERT_EQ(clock.size(), 1u + 5 + 12);
  EXPECT_EQ(clock[0], 0x7E);
  // The stray byte lies outside the CRC, so the check starts one byte later.
  EXPECT_TRUE(velmax::CrcOk(clock.data() + 1, clock.size() - 1));

  host.Build().Request06H(reg::kDacVoltMv, 1000);
  const std::vector<std::uint8_t> refused = host.Exchange();
  ASSERT_EQ(refused.size(), 5u);
  // An exception reply repeats the function code with bit 0x80 set, 0x06 | 0x80, and carries the
  // exception code in the next byte.
  EXPECT_EQ(refused[1], 0x86);
  EXPECT_EQ(refused[2], 0x06);
  host.Build().Request03H(reg::kDacVoltMv, 1);
  EXPECT_EQ(velmax::ReadU16BE(host.Exchange().data() + 3), 0) << "a refused write is not applied";

  const auto asked = std::chrono::steady_clock::now();
  host.Build().Request03H(reg::kCalibBlock, reg::kCalibBlockCount);
  EXPECT_EQ(host.Exchange().size(), 469u);
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(400));
}

// A delayed acknowledgement of a Lua text still goes out before the text runs.
TEST(SimProcess, LuaRunsOnlyAfterItsDelayedAcknowledgementWentOut) {
  UdpPeer console;
  SimProcess sim({"--print-port", std::to_string(console.Port()), "--delay", "300"});
  ASSERT_NE(sim.Port(), 0);
  UdpPeer peer;
  Host host(peer, sim.Port());
  const std::string text = "print('ran')";
  host.Build().Request65H(reinterpret_cast<const std::uint8_t*>(text.data()),
                          static_cast<std::uint32_t>(text.size()));
  // Sent without reading the answer, which stays queued on the peer until the print has arrived.
  host.Send();
  ASSERT_EQ(console.Receive(), (std::vector<std::uint8_t>{'r', 'a', 'n', 0x0D, 0x0A}));
  // The acknowledgement left before the print: it is already waiting.
  pollfd fd{peer.Descriptor(), POLLIN, 0};
  // A timeout of 0 does not wait, so an acknowledgement sent later than the print would be missed
  // here and fail the test.
  EXPECT_EQ(poll(&fd, 1, 0), 1) << "the text ran before its acknowledgement went out";
  EXPECT_EQ(peer.Receive().size(), 5u);
}

}  // namespace
