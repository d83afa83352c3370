// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "link/device_link.h"
#include "link/serial_device.h"
#include "link/serial_transport.h"
#include "link/udp_transport.h"
#include "support/fake_link_io.h"
#include "support/pty_peer.h"
#include "support/udp_peer.h"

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

// The text SetActive(true) raises for `path`, or "" when the port opened. With `other_user`
// the open runs in a child process as an unprivileged user (root passes every permission and
// exclusivity check), which is how a user outside the dialout group meets the port.
std::string OpenFailure(const std::string& path, bool other_user = false) {
  if (!other_user || ::getuid() != 0) {
    SerialDevice device;
    device.SetPortName(path);
    try {
      device.SetActive(true);
    } catch (const SerialError& e) {
      return e.what();
    }
    return std::string();
  }
  int out[2];
  if (::pipe(out) != 0) return "pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string text = "setuid";
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) text = OpenFailure(path);
    [[maybe_unused]] const ssize_t put = ::write(out[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  ::close(out[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

TEST(SerialDevice, OpenFailuresSayWhyInChineseAndNameTheWayOut) {
  PtyPeer locked;  // a port only its owner may open
  ASSERT_EQ(::fchmod(locked.SlaveDescriptor(), 0600), 0);
  PtyPeer taken;  // a port another program holds exclusively
  ASSERT_EQ(::fchmod(taken.SlaveDescriptor(), 0666), 0);
  SerialDevice holder;
  holder.SetPortName(taken.SlavePath());
  holder.SetActive(true);

  struct Case {
    std::string path;
    bool other_user;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"/nonexistent/ttyACM7",
       false,
       {"无法打开串口 /nonexistent/ttyACM7", "设备不存在", "设置串口"}},
      {"/dev/null", false, {"无法打开串口 /dev/null", "这不是串口设备"}},
      {locked.SlavePath(), true, {"没有访问权限", "dialout", "usermod -aG dialout"}},
      {taken.SlavePath(), true, {"正被其他程序占用"}},
  };
  for (const Case& c : cases) {
    const std::string text = OpenFailure(c.path, c.other_user);
    for (const std::string& word : c.words) {
      EXPECT_NE(text.find(word), std::string::npos) << c.path << ": " << text;
    }
  }
  SerialDevice device;
  device.SetPortName("/nonexistent/ttyACM7");
  EXPECT_THROW(device.SetActive(true), SerialError);
  EXPECT_FALSE(device.Active());
  EXPECT_EQ(device.Descriptor(), -1);
  device.SetActive(false);  // closing a closed port is harmless
}

TEST(SerialDevice, AnOpenPortIsExclusive) {
  PtyPeer pty;
  SerialDevice device;
  device.SetPortName(pty.SlavePath());
  device.SetActive(true);
  int exclusive = 0;
  ASSERT_EQ(::ioctl(device.Descriptor(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  device.SetActive(false);
  // Once closed, another program may open the port again.
  ASSERT_EQ(::fchmod(pty.SlaveDescriptor(), 0666), 0);
  EXPECT_EQ(OpenFailure(pty.SlavePath(), true), "");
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

// Records the device's events as they come, from any thread.
struct EventLog {
  void Attach(SerialDevice& device) {
    device.SetListener([this](SerialEvent event, const std::string& port) {
      std::lock_guard<std::mutex> lock(mutex);
      events.emplace_back(event, port);
    });
  }
  std::vector<std::pair<SerialEvent, std::string>> Events() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  std::mutex mutex;
  std::vector<std::pair<SerialEvent, std::string>> events;
};

// Calls TryReopen until it succeeds or a generous deadline passes.
bool ReopenWithin(SerialDevice& device, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (device.TryReopen()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(SerialDevice, HangUpClosesThePortReportsItOnceAndLeavesItToReopen) {
  PtyPeer pty;
  SerialDevice device;
  EventLog log;
  log.Attach(device);
  device.SetPortName(pty.SlavePath());
  device.SetActive(true);
  EXPECT_FALSE(device.Lost());
  pty.CloseMaster();
  std::uint8_t buffer[8];
  EXPECT_THROW(device.Read(buffer, sizeof buffer), SerialError);
  EXPECT_FALSE(device.Active());
  EXPECT_TRUE(device.Lost());
  EXPECT_EQ(device.Read(buffer, sizeof buffer), 0u);
  const std::uint8_t frame[] = {0x01, 0x03};
  device.Write(frame, sizeof frame);  // dropped: the port is closed
  ASSERT_EQ(log.Events().size(), 1u);
  EXPECT_EQ(log.Events()[0], std::make_pair(SerialEvent::kLost, pty.SlavePath()));

  // The user's own close ends the reopening.
  device.SetActive(false);
  EXPECT_FALSE(device.Lost());
  EXPECT_FALSE(device.TryReopen());
}

// The instrument comes back under another device node behind the same name: the device
// follows the name, for a path of its own (a pty link) and for a /dev/serial/by-id link found
// for the node it had opened.
TEST(SerialDevice, AVanishedPortIsReopenedByItsStableName) {
  char folder_template[] = "/tmp/velmax-serial-XXXXXX";
  const std::string folder = ::mkdtemp(folder_template);
  const std::string by_id = folder + "/by-id";
  ASSERT_EQ(::mkdir(by_id.c_str(), 0755), 0);
  const std::string stable = by_id + "/usb-Norvane_Instrument_0001-if00";
  const std::string own_link = folder + "/ttyNorvane";

  struct Case {
    const char* name;
    bool open_by_node;  // opened as /dev/pts/N, with a by-id link to it
  };
  for (const Case c : {Case{"own path", false}, Case{"by-id link", true}}) {
    SCOPED_TRACE(c.name);
    auto first = std::make_unique<PtyPeer>();
    const std::string link = c.open_by_node ? stable : own_link;
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(first->SlavePath().c_str(), link.c_str()), 0);
    SerialDevice device;
    EventLog log;
    log.Attach(device);
    device.SetStableNameFolder(by_id);
    device.SetPortName(c.open_by_node ? first->SlavePath() : own_link);
    device.SetActive(true);
    EXPECT_EQ(device.ReopenPath(), link);

    first->CloseMaster();
    std::uint8_t buffer[8];
    EXPECT_THROW(device.Read(buffer, sizeof buffer), SerialError);
    ::unlink(link.c_str());
    EXPECT_FALSE(device.TryReopen()) << "nothing to open while the device is away";

    PtyPeer second;  // the device is back, under another node
    ASSERT_NE(second.SlavePath(), first->SlavePath());
    ASSERT_EQ(::symlink(second.SlavePath().c_str(), link.c_str()), 0);
    ASSERT_TRUE(ReopenWithin(device, std::chrono::seconds(10)));
    EXPECT_TRUE(device.Active());
    EXPECT_FALSE(device.Lost());
    const std::uint8_t frame[] = {0x01, 0x03, 0x00, 0x08};
    device.Write(frame, sizeof frame);
    EXPECT_EQ(second.Read(sizeof frame), std::vector<std::uint8_t>(frame, frame + 4));
    const auto events = log.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, SerialEvent::kLost);
    EXPECT_EQ(events[1].first, SerialEvent::kReopened);
    device.SetActive(false);
    ::unlink(link.c_str());
  }
  ::rmdir(by_id.c_str());
  ::rmdir(folder.c_str());
}

// A port chosen by its number, with no by-id link, comes back under another ttyACM number:
// it is looked up by its number again.
TEST(SerialDevice, AVanishedPortChosenByNumberIsFoundByItsNumberAgain) {
  char folder_template[] = "/tmp/velmax-serial-XXXXXX";
  const std::string dev = ::mkdtemp(folder_template);
  auto first = std::make_unique<PtyPeer>();
  ASSERT_EQ(::symlink(first->SlavePath().c_str(), (dev + "/ttyACM0").c_str()), 0);
  SerialDevice device;
  device.SetStableNameFolder(dev + "/no-by-id");
  device.SetDeviceFolder(dev);
  device.SetPortNo(1);
  device.SetActive(true);
  first->CloseMaster();
  std::uint8_t buffer[8];
  EXPECT_THROW(device.Read(buffer, sizeof buffer), SerialError);
  ::unlink((dev + "/ttyACM0").c_str());
  PtyPeer second;
  ASSERT_EQ(::symlink(second.SlavePath().c_str(), (dev + "/ttyACM1").c_str()), 0);
  ASSERT_TRUE(ReopenWithin(device, std::chrono::seconds(10)));
  const std::uint8_t frame[] = {0x01, 0x03, 0x00, 0x08};
  device.Write(frame, sizeof frame);
  EXPECT_EQ(second.Read(sizeof frame), std::vector<std::uint8_t>(frame, frame + 4));
  device.SetActive(false);
  ::unlink((dev + "/ttyACM1").c_str());
  ::rmdir(dev.c_str());
}

// A pulled cable fails a write with EIO: the port is lost, and left to reopen, as on a
// hang-up.
TEST(SerialDevice, AWriteThatFailsWithEioMarksThePortLost) {
  PtyPeer pty;
  SerialDevice device;
  device.SetPortName(pty.SlavePath());
  device.SetActive(true);
  pty.CloseMaster();
  const std::uint8_t frame[] = {0x01, 0x03};
  try {
    device.Write(frame, sizeof frame);
    ADD_FAILURE() << "the write went through";
  } catch (const SerialError& error) {
    EXPECT_EQ(error.Code(), EIO);
  }
  EXPECT_TRUE(device.Lost());
  EXPECT_FALSE(device.Active());
}

// A port that comes back but cannot be opened says why, once, and is still reopened once it
// can be.
TEST(SerialDevice, AReturnedPortThatCannotBeOpenedIsReportedOnce) {
  char folder_template[] = "/tmp/velmax-serial-XXXXXX";
  const std::string folder = ::mkdtemp(folder_template);
  const std::string link_path = folder + "/ttyNorvane";
  auto first = std::make_unique<PtyPeer>();
  ASSERT_EQ(::symlink(first->SlavePath().c_str(), link_path.c_str()), 0);
  SerialDevice device;
  EventLog log;
  log.Attach(device);
  device.SetPortName(link_path);
  device.SetActive(true);
  first->CloseMaster();
  std::uint8_t buffer[8];
  EXPECT_THROW(device.Read(buffer, sizeof buffer), SerialError);

  // Back, but as something that is no serial port: reported at the first attempt, and not
  // again at the attempts after it.
  ::unlink(link_path.c_str());
  ASSERT_EQ(::symlink("/dev/null", link_path.c_str()), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (log.Events().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    EXPECT_FALSE(device.TryReopen());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Three more attempts made, however slowly the machine lets them come.
  const std::uint64_t attempts = device.ReopenAttempts();
  const auto more = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (device.ReopenAttempts() < attempts + 3 && std::chrono::steady_clock::now() < more) {
    EXPECT_FALSE(device.TryReopen());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(device.ReopenAttempts(), attempts + 3);
  std::vector<std::pair<SerialEvent, std::string>> events = log.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].first, SerialEvent::kReopenFailed);
  EXPECT_NE(events[1].second.find("这不是串口设备"), std::string::npos) << events[1].second;

  PtyPeer second;
  ::unlink(link_path.c_str());
  ASSERT_EQ(::symlink(second.SlavePath().c_str(), link_path.c_str()), 0);
  ASSERT_TRUE(ReopenWithin(device, std::chrono::seconds(10)));
  events = log.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].first, SerialEvent::kReopened);
  device.SetActive(false);
  ::unlink(link_path.c_str());
  ::rmdir(folder.c_str());
}

// The engine's closed-port cycle brings a vanished port back while USB stays selected, and
// leaves it alone while the network is selected.
TEST(SerialDevice, TheEngineReopensAVanishedPortOnlyWhileUsbIsSelected) {
  char folder_template[] = "/tmp/velmax-serial-XXXXXX";
  const std::string folder = ::mkdtemp(folder_template);
  const std::string link_path = folder + "/ttyNorvane";
  auto first = std::make_unique<PtyPeer>();
  ASSERT_EQ(::symlink(first->SlavePath().c_str(), link_path.c_str()), 0);

  SerialDevice serial;
  UdpClient udp;
  velmax::testing::FakeLinkInputs inputs;
  velmax::testing::FakeLinkOutputs outputs;
  velmax::testing::FakeEngineWaiter waiter;
  velmax::testing::UdpPeer peer;
  SerialTransport serial_link(serial, outputs);
  UdpTransport udp_link(udp, inputs);
  RxBuffer rx;
  DeviceLink link(serial_link, udp_link, inputs, outputs, rx, "127.255.255.255");
  inputs.SetAddress("127.0.0.1");
  inputs.SetPort(peer.Port());
  inputs.comm_port_index = DeviceLink::kUsbIndex;
  link.SetWaiter(&waiter);
  link.SetCycleWork([&rx](bool) { rx.RxLength = 0; }, [] { return 1; });
  EventLog log;
  log.Attach(serial);
  serial.SetPortName(link_path);
  serial.SetActive(true);

  first->CloseMaster();
  pollfd pfd{serial.Descriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&pfd, 1, 10000), 1);
  link.EngineCycle();
  ASSERT_TRUE(serial.Lost());
  ::unlink(link_path.c_str());
  PtyPeer second;
  ASSERT_EQ(::symlink(second.SlavePath().c_str(), link_path.c_str()), 0);

  // The network selected: three closed cycles, each a reopen interval after the one before
  // (so each one a reopen would be due at), and the port stays closed, not even tried.
  inputs.comm_port_index = 0;
  const auto interval = std::chrono::milliseconds(SerialDevice::kReopenIntervalMs);
  const auto network_until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto last_cycle = std::chrono::steady_clock::now();
  int due_cycles = 0;
  const std::uint64_t tried = serial.ReopenAttempts();
  while (due_cycles < 3 && std::chrono::steady_clock::now() < network_until) {
    if (std::chrono::steady_clock::now() - last_cycle >= interval) {
      link.EngineCycle();
      last_cycle = std::chrono::steady_clock::now();
      ++due_cycles;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(due_cycles, 3);
  EXPECT_FALSE(serial.Active());
  EXPECT_EQ(serial.ReopenAttempts(), tried);

  // USB again: back without a click, each closed cycle paused first (no spinning).
  inputs.comm_port_index = DeviceLink::kUsbIndex;
  const auto usb_until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!serial.Active() && std::chrono::steady_clock::now() < usb_until) {
    link.EngineCycle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(serial.Active());
  EXPECT_GE(waiter.pauses.load(), 1);
  EXPECT_EQ(waiter.last_pause_ms.load(), DeviceLink::kClosedPortPauseMs);
  const auto events = log.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, SerialEvent::kLost);
  EXPECT_EQ(events[1].first, SerialEvent::kReopened);
  serial.SetActive(false);
  ::unlink(link_path.c_str());
  ::rmdir(folder.c_str());
}

TEST(SerialDevice, PortNumbersMapToUsbSerialPortsOnly) {
  char folder_template[] = "/tmp/velmax-dev-XXXXXX";
  const std::string dev = ::mkdtemp(folder_template);
  for (const char* name : {"ttyS0", "ttyS1", "ttyACM10", "ttyACM2", "ttyUSB0", "ttyACMx", "tty0"}) {
    std::ofstream(dev + "/" + name).put('\n');
  }
  EXPECT_EQ(SerialDevice::UsbSerialPorts(dev),
            (std::vector<std::string>{dev + "/ttyACM2", dev + "/ttyACM10", dev + "/ttyUSB0"}));
  struct Case {
    int port_no;
    std::string path;
  };
  const Case cases[] = {
      {1, dev + "/ttyACM2"},
      {2, dev + "/ttyACM10"},
      {3, dev + "/ttyUSB0"},
      {0, dev + "/ttyACM2"},  // numbers below 1 count as 1
      // Beyond the ports plugged in: the name such an instrument would get, never a UART.
      {4, dev + "/ttyACM3"},
  };
  for (const Case& c : cases) EXPECT_EQ(SerialDevice::PortPathFor(c.port_no, dev), c.path);
  std::vector<std::string> names = {"ttyS0",   "ttyS1",   "ttyACM10", "ttyACM2",
                                    "ttyUSB0", "ttyACMx", "tty0"};
  for (const std::string& name : names) ::unlink((dev + "/" + name).c_str());
  ::rmdir(dev.c_str());
  EXPECT_EQ(SerialDevice::PortPathFor(1, dev), dev + "/ttyACM0");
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
