// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serial_device.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/language.h"

namespace velmax {

namespace {

// A frame of at most 2 KB takes about 10 ms at 2,000,000 bit/s; a writer that cannot get
// rid of its bytes for a whole second faces a stuck port, not a slow one.
constexpr int kWriteDeadlineMs = 1000;

// The number after a stem (ttyACM12 -> 12), or -1 when the rest is not a number.
long NumberAfter(const std::string& name, const std::string& stem) {
  if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return -1;
  long number = 0;
  for (std::size_t i = stem.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || number > 1000000) return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::string();
  return resolved;
}

// What the user reads when a port cannot be opened: the path, why, and the way out.
std::string OpenFailureText(const std::string& path, int error) {
  const std::string head = Tr("无法打开串口 ") + path + Tr("：");
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return head + Tr("设备不存在。请检查仪器的USB线是否插好，或在“设置串口”中选择端口。");
    case EACCES:
    case EPERM:
      return head +
             Tr("没有访问权限。请把当前用户加入 dialout 组（sudo usermod -aG dialout $USER），"
                "然后重新登录。");
    case EBUSY:
      return head + Tr("端口正被其他程序占用。请关闭那个程序后再试。");
    case ENOTTY:
      return head + Tr("这不是串口设备。");
    default:
      return head + Tr("系统错误 ") + std::to_string(error) + Tr("（") + std::strerror(error) +
             Tr("）。");
  }
}

// An open that fails this way found no device: the cable is out, or the device is
// re-enumerating.
bool DeviceAway(int error) { return error == ENOENT || error == ENODEV || error == ENXIO; }

// A read or write that fails this way means the device has gone.
bool DeviceGone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE;
}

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
    throw SerialError(Tr("串口 ") + path + Tr(" 不支持波特率 ") + std::to_string(baud) + Tr("。"));
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    const int error = errno;
    if (error == ENOTTY || error == EINVAL) throw SerialError(OpenFailureText(path, ENOTTY), error);
    throw SerialError(OpenFailureText(path, error), error);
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
    const int error = errno;
    throw SerialError(Tr("无法设置串口 ") + path + Tr("：系统错误 ") + std::to_string(error) +
                          Tr("（") + std::strerror(error) + Tr("）。"),
                      error);
  }
}

}  // namespace

// The path of a port chosen by number is looked up when it is first needed: a program that
// never opens the serial port (a UDP link) never reads the device folder.
SerialDevice::SerialDevice() = default;

std::string SerialDevice::NameLocked() const {
  if (name_from_port_no_ && port_name_.empty()) return PortPathFor(port_no_, device_folder_);
  return port_name_;
}

SerialDevice::~SerialDevice() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseLocked();
}

bool SerialDevice::Active() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fd_ >= 0;
}

void SerialDevice::CloseLocked() {
  // A terminal that someone else keeps open (a pty's other side) would otherwise stay
  // exclusive after we let it go.
  if (fd_ >= 0) ::ioctl(fd_, TIOCNXCL);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SerialDevice::OpenLocked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw SerialError(OpenFailureText(path, error), error);
  }
  try {
    if (!::isatty(fd)) throw SerialError(OpenFailureText(path, ENOTTY), ENOTTY);
    // Keeps other programs from opening the port while it carries our frames: a second
    // open of an exclusive terminal fails with EBUSY.
    if (::ioctl(fd, TIOCEXCL) != 0) {
      const int error = errno;
      throw SerialError(OpenFailureText(path, error), error);
    }
    ApplyFraming(fd, baud_, parity_, path);
    ::tcflush(fd, TCIOFLUSH);
  } catch (const SerialError&) {
    ::close(fd);
    throw;
  }
  fd_ = fd;
  // A port opened by its number or device node is reopened by its by-id link when it has
  // one; a path with no such link (a pty, a by-id link itself) by the path.
  const std::string stable = StableNameFor(path, stable_folder_);
  reopen_path_ = stable.empty() ? path : stable;
  lost_ = false;
}

void SerialDevice::SetActive(bool active) {
  std::lock_guard<std::mutex> lock(mutex_);
  lost_ = false;
  if (!active) {
    CloseLocked();
    return;
  }
  if (fd_ >= 0) return;
  if (name_from_port_no_) port_name_ = PortPathFor(port_no_, device_folder_);
  OpenLocked(port_name_);
}

bool SerialDevice::OpenOrWait() {
  std::string port;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lost_ = false;
    if (fd_ >= 0) return true;
    if (name_from_port_no_) port_name_ = PortPathFor(port_no_, device_folder_);
    try {
      OpenLocked(port_name_);
      return true;
    } catch (const SerialError& error) {
      if (!DeviceAway(error.Code())) throw;
    }
    // Nothing there to resolve a by-id link from: the chosen path is the stable name, and a
    // port chosen by number is looked up by its number again.
    reopen_path_ = port_name_;
    MarkLostLocked();
    port = port_name_;
  }
  Notify(SerialEvent::kWaiting, port);
  return false;
}

int SerialDevice::PortNo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return port_no_;
}

void SerialDevice::SetPortNo(int port_no) {
  std::lock_guard<std::mutex> lock(mutex_);
  port_no_ = port_no;
  name_from_port_no_ = true;
  port_name_ = PortPathFor(port_no, device_folder_);
  lost_ = false;
}

std::string SerialDevice::PortName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return NameLocked();
}

void SerialDevice::SetPortName(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  port_name_ = path;
  name_from_port_no_ = false;
  lost_ = false;
}

bool SerialDevice::PathFollowsPortNo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return name_from_port_no_;
}

std::uint32_t SerialDevice::Baud() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return baud_;
}

void SerialDevice::SetBaud(std::uint32_t baud) {
  std::lock_guard<std::mutex> lock(mutex_);
  speed_t code = 0;
  if (!RateCodeFor(baud, &code)) {
    throw SerialError(Tr("串口 ") + NameLocked() + Tr(" 不支持波特率 ") + std::to_string(baud) +
                      Tr("。"));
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

void SerialDevice::MarkLostLocked() {
  CloseLocked();
  lost_ = true;
  reported_reopen_error_ = 0;
  next_reopen_ms_ = MonotonicMs() + kReopenIntervalMs;
}

void SerialDevice::Notify(SerialEvent event, const std::string& port) {
  std::function<void(SerialEvent, const std::string&)> listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listener = listener_;
  }
  if (listener) listener(event, port);
}

std::size_t SerialDevice::Read(std::uint8_t* buffer, std::size_t max) {
  std::string port;
  std::string reason;
  int code = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0 || max == 0) return 0;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, max);
      if (got > 0) return static_cast<std::size_t>(got);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
      // A hang-up (0 bytes) or a dead device: the port is gone. Closing it stops the engine
      // from polling a descriptor that would report readable for ever.
      code = got == 0 ? 0 : errno;
      reason = got == 0 ? Tr("挂断") : std::strerror(code);
      port = port_name_;
      MarkLostLocked();
      break;
    }
  }
  Notify(SerialEvent::kLost, port);
  throw SerialError(Tr("串口 ") + port + Tr(" 已断开（") + reason + Tr("）"), code);
}

void SerialDevice::Write(const std::uint8_t* bytes, std::size_t n) {
  std::string port;
  int code = 0;
  {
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
        code = errno;
        if (!DeviceGone(code)) {
          throw SerialError(Tr("串口 ") + port_name_ + Tr(" 写入失败：") + std::strerror(code),
                            code);
        }
        port = port_name_;
        MarkLostLocked();
        break;
      }
      const std::int64_t left = deadline - MonotonicMs();
      if (left <= 0) throw SerialError(Tr("串口 ") + port_name_ + Tr(" 写入超时"), ETIMEDOUT);
      pollfd pfd{fd_, POLLOUT, 0};
      ::poll(&pfd, 1, static_cast<int>(left));
    }
    if (port.empty()) return;
  }
  Notify(SerialEvent::kLost, port);
  throw SerialError(Tr("串口 ") + port + Tr(" 已断开（") + std::strerror(code) + Tr("）"), code);
}

void SerialDevice::Reinitialise() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
  }
  SetActive(true);
}

int SerialDevice::Descriptor() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fd_;
}

bool SerialDevice::Lost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lost_;
}

std::string SerialDevice::ReopenPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reopen_path_;
}

bool SerialDevice::TryReopen() {
  std::string port;
  std::string failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!lost_ || fd_ >= 0) return false;
    const std::int64_t now = MonotonicMs();
    if (now < next_reopen_ms_) return false;
    next_reopen_ms_ = now + kReopenIntervalMs;
    ++reopen_attempts_;
    // The stable name first; a port chosen by number without one is found by its number
    // again, since the device may come back under another ttyACM number.
    std::string path = reopen_path_;
    if (name_from_port_no_ && reopen_path_ == port_name_) {
      path = PortPathFor(port_no_, device_folder_);
    }
    try {
      OpenLocked(path);
    } catch (const SerialError& error) {
      lost_ = true;  // still away, or not ready yet: the next attempt comes after the interval
      // Absence is what a pulled cable looks like; any other reason (the node came back
      // with other permissions, another program took it) is told once.
      const int code = error.Code();
      if (DeviceAway(code) || code == reported_reopen_error_) return false;
      reported_reopen_error_ = code;
      failure = error.what();
    }
    if (failure.empty()) {
      if (name_from_port_no_) {
        const std::string device = RealPath(path);
        port_name_ = device.empty() ? path : device;
      }
      port = port_name_;
    }
  }
  if (!failure.empty()) {
    Notify(SerialEvent::kReopenFailed, failure);
    return false;
  }
  Notify(SerialEvent::kReopened, port);
  return true;
}

std::uint64_t SerialDevice::ReopenAttempts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reopen_attempts_;
}

void SerialDevice::SetListener(std::function<void(SerialEvent, const std::string&)> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

void SerialDevice::SetStableNameFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  stable_folder_ = folder;
}

void SerialDevice::SetDeviceFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_folder_ = folder;
  if (name_from_port_no_) port_name_ = PortPathFor(port_no_, device_folder_);
}

std::vector<std::string> SerialDevice::UsbSerialPorts(const std::string& dev_folder) {
  std::vector<std::pair<long, std::string>> acm;
  std::vector<std::pair<long, std::string>> usb;
  if (DIR* dir = ::opendir(dev_folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      const long a = NumberAfter(name, "ttyACM");
      const long u = NumberAfter(name, "ttyUSB");
      if (a >= 0) acm.emplace_back(a, dev_folder + "/" + name);
      if (u >= 0) usb.emplace_back(u, dev_folder + "/" + name);
    }
    ::closedir(dir);
  }
  std::sort(acm.begin(), acm.end());
  std::sort(usb.begin(), usb.end());
  std::vector<std::string> ports;
  for (const auto& port : acm) ports.push_back(port.second);
  for (const auto& port : usb) ports.push_back(port.second);
  return ports;
}

std::string SerialDevice::PortPathFor(int port_no, const std::string& dev_folder) {
  const int index = port_no > 0 ? port_no - 1 : 0;
  const std::vector<std::string> ports = UsbSerialPorts(dev_folder);
  if (static_cast<std::size_t>(index) < ports.size()) return ports[index];
  return dev_folder + "/ttyACM" + std::to_string(index);
}

std::string SerialDevice::StableNameFor(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size() + 1, folder + "/") == 0) return std::string();
  const std::string device = RealPath(path);
  if (device.empty()) return std::string();
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (RealPath(folder + "/" + name) == device) names.push_back(folder + "/" + name);
    }
    ::closedir(dir);
  }
  // One device can have several links (one per interface); the first by name is as stable.
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string() : names.front();
}

}  // namespace velmax
