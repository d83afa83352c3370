// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/device_link.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "link/engine_commands.h"

namespace velmax {

namespace {

constexpr char kReadFailedLine[] = "读取数据异常";
constexpr char kStepFailedLine[] = "执行UserCmd异常";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD for bytes that decode to nothing

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

DeviceLink::DeviceLink(SerialDevice& serial, UdpClient& udp, EngineInputs& inputs,
                       EngineOutputs& outputs, UiThread& ui, RxBuffer& rx,
                       std::string broadcast_address)
    : serial_(serial),
      udp_(udp),
      inputs_(inputs),
      outputs_(outputs),
      ui_(ui),
      rx_(rx),
      broadcast_address_(std::move(broadcast_address)) {
  const iconv_t cd = ::iconv_open("UTF-8", "GB18030");
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_ = cd;
}

DeviceLink::~DeviceLink() {
  if (iconv_) ::iconv_close(static_cast<iconv_t>(iconv_));
}

void DeviceLink::SetCycleWork(std::function<void()> parse_received,
                              std::function<CyclePace()> comm_task) {
  parse_received_ = std::move(parse_received);
  comm_task_ = std::move(comm_task);
}

void DeviceLink::SetWaiter(EngineWaiter* waiter) { waiter_.store(waiter); }

void DeviceLink::SetConsoleDecoder(
    std::function<std::string(const std::uint8_t*, std::size_t)> decode) {
  decode_ = std::move(decode);
}

std::int32_t DeviceLink::ParsePortText(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  bool negative = false;
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
    negative = text[begin] == '-';
    ++begin;
  }
  if (begin == end) throw LinkAddressError("'" + text + "' is not a valid port number");
  long long value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') throw LinkAddressError("'" + text + "' is not a valid port number");
    value = value * 10 + (c - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) {
      throw LinkAddressError("'" + text + "' is not a valid port number");
    }
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) {
    throw LinkAddressError("'" + text + "' is not a valid port number");
  }
  return static_cast<std::int32_t>(value);
}

std::uint32_t DeviceLink::InstrumentAddressOrThrow() const {
  const std::string text = inputs_.InstrumentAddress();
  std::uint32_t address = 0;
  if (!UdpClient::ParseIPv4(text, &address)) {
    throw LinkAddressError("'" + text + "' is not a valid IPv4 address");
  }
  return address;
}

void DeviceLink::SendFrame(const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  if (UsbSelected()) {
    if (!serial_.Active()) return;
    try {
      serial_.Write(bytes, n);
    } catch (...) {
    }
    return;
  }
  const std::int32_t port = ParsePortText(inputs_.InstrumentPort());
  udp_port_.store(port);
  broadcast_outstanding_.store(false);
  const std::uint32_t address = InstrumentAddressOrThrow();
  // A datagram the system refuses is lost like one lost on the way: the engine times out.
  udp_.SendTo(address, static_cast<std::uint16_t>(port & 0xFFFF), bytes, n);
}

void DeviceLink::BroadcastFrame(const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  const std::int32_t port = ParsePortText(inputs_.InstrumentPort());
  udp_port_.store(port);
  broadcast_outstanding_.store(true);
  const std::string broadcast = BroadcastAddress();
  std::uint32_t address = 0;
  if (!UdpClient::ParseIPv4(broadcast, &address)) {
    throw LinkAddressError("'" + broadcast + "' is not a valid broadcast address");
  }
  udp_.Broadcast(address, static_cast<std::uint16_t>(port & 0xFFFF), bytes, n);
}

void DeviceLink::SetBroadcastAddress(const std::string& address) {
  std::lock_guard<std::mutex> lock(broadcast_mutex_);
  broadcast_address_ = address;
}

std::string DeviceLink::BroadcastAddress() const {
  std::lock_guard<std::mutex> lock(broadcast_mutex_);
  return broadcast_address_;
}

void DeviceLink::SerialWrite(const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  if (!serial_.Active()) return;
  try {
    serial_.Write(bytes, n);
  } catch (...) {
  }
}

bool DeviceLink::CanSendNow(bool broadcast) {
  if (broadcast) {
    ParsePortText(inputs_.InstrumentPort());
    return true;
  }
  if (UsbSelected()) return serial_.Active();
  ParsePortText(inputs_.InstrumentPort());
  InstrumentAddressOrThrow();
  return true;
}

void DeviceLink::ReopenSerial() {
  serial_.SetActive(false);
  try {
    serial_.SetActive(true);
  } catch (...) {
  }
}

void DeviceLink::Wake() {
  if (EngineWaiter* waiter = waiter_.load()) waiter->Wake();
}

bool DeviceLink::Acceptable(const UdpEndpoint& sender) const {
  if (broadcast_outstanding_.load()) return true;
  std::uint32_t address = 0;
  return UdpClient::ParseIPv4(inputs_.InstrumentAddress(), &address) && address == sender.address;
}

void DeviceLink::HandOver(const std::uint8_t* bytes, std::size_t n) {
  rx_.Append(bytes, n);
  if (parse_received_) ui_.RunAndWait(parse_received_);
}

bool DeviceLink::PollLinks(bool usb) {
  if (usb) {
    const std::size_t n = serial_.Read(link_read_.data(), kSerialReadMax);
    if (n == 0) return false;
    if (n < kReadBufferSize) HandOver(link_read_.data(), n);
    return true;
  }
  bool arrived = false;
  UdpEndpoint sender;
  const std::size_t n = udp_.Receive(link_read_.data(), link_read_.size(), &sender);
  if (n > 0) {
    arrived = true;
    if (n < kReadBufferSize && Acceptable(sender)) HandOver(link_read_.data(), n);
  }
  if (serial_.Active()) {
    const std::size_t got = serial_.Read(serial_read_.data(), kSerialReadMax);
    // An empty read would show nothing, so the hand-over to the UI thread is skipped then.
    if (got > 0) {
      const std::size_t room = console_text_.size() - console_length_;
      const std::size_t take = got < room ? got : room;
      std::copy(serial_read_.data(), serial_read_.data() + take,
                console_text_.data() + console_length_);
      console_length_ += take;
      ui_.RunAndWait([this] { SerialTextToConsole(); });
      arrived = true;
    }
  }
  return arrived;
}

CyclePace DeviceLink::EngineCycle() {
  bool arrived = false;
  try {
    // One snapshot of the selection per cycle, so a change lands between two cycles.
    const bool usb = UsbSelected();
    if (usb && !serial_.Active()) {
      if (EngineWaiter* waiter = waiter_.load()) waiter->Pause(kClosedPortPauseMs);
      if (!inputs_.AutoUpgrade()) return CyclePace::kAgain;
      // Brings the port back once the instrument has re-enumerated during a batch upgrade.
      try {
        serial_.Reinitialise();
      } catch (...) {
      }
      if (serial_.Active()) return CyclePace::kAgain;
      // A pulled cable closes the port. The batch upgrade's steps go on meanwhile: their
      // requests are dropped, so the probes go unanswered and the engine sees the instrument
      // removed and waits for the next one, as it does on a port that stays open.
    } else {
      arrived = PollLinks(usb);
    }
  } catch (...) {
    outputs_.AddSystemLine(kReadFailedLine);
  }
  CyclePace pace = CyclePace::kWait;
  try {
    if (comm_task_) pace = comm_task_();
  } catch (...) {
    outputs_.AddSystemLine(kStepFailedLine);
    pace = CyclePace::kWait;
  }
  return arrived ? CyclePace::kAgain : pace;
}

void DeviceLink::SerialTextToConsole() {
  if (console_length_ == 0) return;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < console_length_; ++i) {
    if (console_text_[i] != 0x0A) continue;
    outputs_.AddLuaLine(DecodeLine(console_text_.data() + line_start, i - line_start));
    line_start = i + 1;
  }
  console_length_ = 0;
}

std::size_t DeviceLink::PollDescriptors(int* fds, std::size_t max) const {
  std::size_t count = 0;
  const int serial_fd = serial_.Descriptor();
  if (!UsbSelected() && count < max) fds[count++] = udp_.Descriptor();
  if (serial_fd >= 0 && count < max) fds[count++] = serial_fd;
  return count;
}

std::string DeviceLink::DecodeLine(const std::uint8_t* bytes, std::size_t n) {
  if (decode_) return decode_(bytes, n);
  std::lock_guard<std::mutex> lock(iconv_mutex_);
  if (!iconv_) return std::string(reinterpret_cast<const char*>(bytes), n);
  const iconv_t cd = static_cast<iconv_t>(iconv_);
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  std::size_t in_left = n;
  char chunk[1024];
  while (in_left > 0) {
    char* put = chunk;
    std::size_t put_left = sizeof chunk;
    const std::size_t result = ::iconv(cd, &in, &in_left, &put, &put_left);
    out.append(chunk, static_cast<std::size_t>(put - chunk));
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A byte that starts no character (EILSEQ), or a character cut off by the line end
    // (EINVAL): show a replacement and go on after it.
    out += kReplacement;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    ++in;
    --in_left;
  }
  return out;
}

}  // namespace velmax
