// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>

#include <cstring>
#include <thread>
#include <vector>

#include "link/serial_device.h"
#include "support/pty_peer.h"

namespace velmax {
namespace {

using testing::PtyPeer;

// Reads from the device until n bytes came or a generous deadline passed.
std::vector<std::uint8_t> ReadFromDevice(SerialDevice& device, std::size_t n) {
  std::vector<std::uint8_t> out;
  for (int round = 0; round < 1000 && out.size() < n; ++round) {
    pollfd pfd{device.Descriptor(), POLLIN, 0};
    if (::poll(&pfd, 1, 10000) <= 0) break;
    std::uint8_t chunk[2048];
    const std::size_t got = device.Read(chunk, sizeof chunk);
    out.insert(out.end(), chunk, chunk + got);
  }
  return out;
}

TEST(SerialDevice, OpensRaw8N1At2MbitAndCarriesFramesBothWays) {
  PtyPeer pty;
  SerialDevice device;
  device.SetPortName(pty.SlavePath());
  EXPECT_EQ(device.PortName(), pty.SlavePath());
  EXPECT_FALSE(device.Active());
  device.SetActive(true);
  ASSERT_TRUE(device.Active());
  EXPECT_GE(device.Descriptor(), 0);

  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.SlaveDescriptor(), &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B2000000));
  EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B2000000));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);

  // Bytes that a cooked terminal would change (CR, LF, XON, XOFF, DEL) pass unchanged.
  const std::vector<std::uint8_t> request{0x01, 0x06, 0x0D, 0x0A, 0x11, 0x13, 0x7F, 0xFF};
  device.Write(request.data(), request.size());
  EXPECT_EQ(pty.Read(request.size()), request);

  std::vector<std::uint8_t> reply(1029);
  for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<std::uint8_t>(i * 7);
  pty.Write(reply);
  EXPECT_EQ(ReadFromDevice(device, reply.size()), reply);

  std::uint8_t none[16];
  EXPECT_EQ(device.Read(none, sizeof none), 0u);  // nothing waits: returns at once
}

TEST(SerialDevice, OpenFailureNamesThePathAndTheReason) {
  SerialDevice device;
  device.SetPortName("/nonexistent/ttyVelmax");
  try {
    device.SetActive(true);
    FAIL() << "opening a missing port must raise";
  } catch (const SerialError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("/nonexistent/ttyVelmax"), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(ENOENT)), std::string::npos) << text;
  }
  EXPECT_FALSE(device.Active());
  EXPECT_EQ(device.Descriptor(), -1);
  device.SetActive(false);  // closing a closed port is harmless
}

TEST(SerialDevice, ClosedPortDropsWritesAndReadsNothing) {
  PtyPeer pty;
  SerialDevice device;
  device.SetPortName(pty.SlavePath());
  device.SetActive(true);
  device.SetActive(false);
  device.SetActive(false);
  const std::uint8_t frame[] = {0x01, 0x03, 0x00, 0x08};
  device.Write(frame, sizeof frame);
  std::uint8_t buffer[8];
  EXPECT_EQ(device.Read(buffer, sizeof buffer), 0u);
  EXPECT_TRUE(pty.Read(1, std::chrono::milliseconds(50)).empty());
}

TEST(SerialDevice, ParityIsAppliedToTheTerminal) {
  struct Case {
    SerialParity parity;
    tcflag_t expected;
  };
  const Case cases[] = {
      {SerialParity::None, 0},
      {SerialParity::Odd, PARENB | PARODD},
      {SerialParity::Even, PARENB},
      {SerialParity::Mark, PARENB | PARODD | CMSPAR},
      {SerialParity::Space, PARENB | CMSPAR},
  };
  for (const Case& c : cases) {
    PtyPeer pty;
    SerialDevice device;
    device.SetPortName(pty.SlavePath());
    device.SetParity(c.parity);
    device.SetActive(true);
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.SlaveDescriptor(), &tio), 0);
    // The pty driver always clears PARENB, so only the other two bits can be seen here.
    EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), c.expected & (PARODD | CMSPAR))
        << "parity " << static_cast<int>(c.parity);
    EXPECT_EQ(device.Parity(), c.parity);
  }
}

TEST(SerialDevice, RateChangeOnAnOpenPortTakesEffectAndUnknownRatesAreRefused) {
  PtyPeer pty;
  SerialDevice device;
  device.SetPortName(pty.SlavePath());
  device.SetActive(true);
  device.SetBaud(115200);
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.SlaveDescriptor(), &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B115200));
  EXPECT_THROW(device.SetBaud(123457), SerialError);
  EXPECT_EQ(device.Baud(), 115200u);
}

TEST(SerialDevice, HangUpClosesThePort) {
  PtyPeer pty;
  SerialDevice device;
  device.SetPortName(pty.SlavePath());
  device.SetActive(true);
  pty.CloseMaster();
  std::uint8_t buffer[8];
  EXPECT_THROW(device.Read(buffer, sizeof buffer), SerialError);
  EXPECT_FALSE(device.Active());
  EXPECT_EQ(device.Read(buffer, sizeof buffer), 0u);
}

TEST(SerialDevice, ConcurrentWritersNeverInterleaveFrames) {
  PtyPeer pty;
  SerialDevice device;
  device.SetPortName(pty.SlavePath());
  device.SetActive(true);
  constexpr std::size_t kFrame = 1500;  // larger than what a pty takes in one write
  constexpr int kFramesPerWriter = 20;
  auto writer = [&](std::uint8_t fill) {
    const std::vector<std::uint8_t> frame(kFrame, fill);
    for (int i = 0; i < kFramesPerWriter; ++i) device.Write(frame.data(), frame.size());
  };
  std::thread a(writer, 0xAA);
  std::thread b(writer, 0x55);
  const std::vector<std::uint8_t> all = pty.Read(2 * kFramesPerWriter * kFrame);
  a.join();
  b.join();
  ASSERT_EQ(all.size(), 2 * kFramesPerWriter * kFrame);
  for (std::size_t start = 0; start < all.size(); start += kFrame) {
    for (std::size_t i = 1; i < kFrame; ++i) {
      ASSERT_EQ(all[start + i], all[start]) << "frame at " << start << " interleaved at " << i;
    }
  }
}

TEST(SerialDevice, ReinitialiseReopensThePort) {
  PtyPeer pty;
  SerialDevice device;
  device.SetPortName(pty.SlavePath());
  device.Reinitialise();
  EXPECT_TRUE(device.Active());
  const std::uint8_t frame[] = {0x01, 0x03};
  device.Write(frame, sizeof frame);
  EXPECT_EQ(pty.Read(2), std::vector<std::uint8_t>(frame, frame + 2));
}

}  // namespace
}  // namespace velmax
