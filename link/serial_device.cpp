// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmax {

namespace {

// A frame of at most 2 KB takes about 10 ms at 2,000,000 bit/s; a writer that cannot get
// rid of its bytes for a whole second faces a stuck port, not a slow one.
constexpr int kWriteDeadlineMs = 1000;

bool PathExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

struct RateCode {
  std::uint32_t baud;
  speed_t code;
};

constexpr RateCode kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool RateCodeFor(std::uint32_t baud, speed_t* code) {
  for (const RateCode& rate : kRates) {
    if (rate.baud == baud) {
      *code = rate.code;
      return true;
    }
  }
  return false;
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::int64_t MonotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Raw 8-bit framing at the given rate and parity, one stop bit, no flow control. VMIN 1 with
// O_NONBLOCK makes an empty read fail with EAGAIN, so a read of 0 bytes means a hang-up.
void ApplyFraming(int fd, std::uint32_t baud, SerialParity parity, const std::string& path) {
  speed_t code = 0;
  if (!RateCodeFor(baud, &code)) {
    throw SerialError("Serial port " + path + ": unsupported rate " + std::to_string(baud));
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    throw SerialError("Serial port " + path + ": " + ErrnoText(errno));
  }
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  switch (parity) {
    case SerialParity::None:
      break;
    case SerialParity::Odd:
      tio.c_cflag |= PARENB | PARODD;
      break;
    case SerialParity::Even:
      tio.c_cflag |= PARENB;
      break;
    case SerialParity::Mark:
      tio.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case SerialParity::Space:
      tio.c_cflag |= PARENB | CMSPAR;
      break;
  }
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, code) != 0 || ::cfsetospeed(&tio, code) != 0 ||
      ::tcsetattr(fd, TCSANOW, &tio) != 0) {
    throw SerialError("Serial port " + path + ": " + ErrnoText(errno));
  }
}

}  // namespace

SerialDevice::SerialDevice() : port_name_(PortPathFor(port_no_)) {}

SerialDevice::~SerialDevice() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool SerialDevice::Active() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fd_ >= 0;
}

void SerialDevice::SetActive(bool active) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!active) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return;
  }
  if (fd_ >= 0) return;
  if (name_from_port_no_) port_name_ = PortPathFor(port_no_);
  const int fd = ::open(port_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw SerialError("Cannot open serial port " + port_name_ + ": " + ErrnoText(errno));
  }
  try {
    if (!::isatty(fd))
      throw SerialError("Cannot open serial port " + port_name_ + ": not a terminal");
    // Keep other programs from opening the port while it carries our frames.
    ::ioctl(fd, TIOCEXCL);
    ApplyFraming(fd, baud_, parity_, port_name_);
    ::tcflush(fd, TCIOFLUSH);
  } catch (...) {
    ::close(fd);
    throw;
  }
  fd_ = fd;
}

int SerialDevice::PortNo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return port_no_;
}

void SerialDevice::SetPortNo(int port_no) {
  std::lock_guard<std::mutex> lock(mutex_);
  port_no_ = port_no;
  name_from_port_no_ = true;
  port_name_ = PortPathFor(port_no);
}

std::string SerialDevice::PortName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return port_name_;
}

void SerialDevice::SetPortName(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  port_name_ = path;
  name_from_port_no_ = false;
}

std::uint32_t SerialDevice::Baud() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return baud_;
}

void SerialDevice::SetBaud(std::uint32_t baud) {
  std::lock_guard<std::mutex> lock(mutex_);
  speed_t code = 0;
  if (!RateCodeFor(baud, &code)) {
    throw SerialError("Serial port " + port_name_ + ": unsupported rate " + std::to_string(baud));
  }
  baud_ = baud;
  if (fd_ >= 0) ApplyFraming(fd_, baud_, parity_, port_name_);
}

SerialParity SerialDevice::Parity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return parity_;
}

void SerialDevice::SetParity(SerialParity parity) {
  std::lock_guard<std::mutex> lock(mutex_);
  parity_ = parity;
  if (fd_ >= 0) ApplyFraming(fd_, baud_, parity_, port_name_);
}

std::size_t SerialDevice::Read(std::uint8_t* buffer, std::size_t max) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0 || max == 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, max);
    if (got > 0) return static_cast<std::size_t>(got);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // A hang-up (0 bytes) or a dead device: the port is gone. Closing it stops the engine
    // from polling a descriptor that would report readable for ever, and lets the batch
    // upgrade's reopen bring the instrument back once it has re-enumerated.
    const std::string reason = got == 0 ? "hang-up" : ErrnoText(errno);
    ::close(fd_);
    fd_ = -1;
    throw SerialError("Serial port " + port_name_ + " closed: " + reason);
  }
}

void SerialDevice::Write(const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return;
  const std::int64_t deadline = MonotonicMs() + kWriteDeadlineMs;
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::write(fd_, bytes + done, n - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      throw SerialError("Serial port " + port_name_ + ": " + ErrnoText(errno));
    }
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) throw SerialError("Serial port " + port_name_ + ": write timed out");
    pollfd pfd{fd_, POLLOUT, 0};
    ::poll(&pfd, 1, static_cast<int>(left));
  }
}

void SerialDevice::Reinitialise() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  SetActive(true);
}

int SerialDevice::Descriptor() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fd_;
}

std::string SerialDevice::PortPathFor(int port_no) {
  const std::string index = std::to_string(port_no > 0 ? port_no - 1 : 0);
  for (const char* stem : {"/dev/ttyACM", "/dev/ttyUSB"}) {
    const std::string path = stem + index;
    if (PathExists(path)) return path;
  }
  return "/dev/ttyS" + index;
}

}  // namespace velmax
