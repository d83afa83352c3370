// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/device_link.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

#include "core/gb18030.h"
#include "link/elapsed.h"
#include "link/engine_commands.h"

namespace velmax {

namespace {

constexpr char kReadFailedLine[] = "读取数据异常";
constexpr char kStepFailedLine[] = "执行UserCmd异常";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

DeviceLink::DeviceLink(SerialDevice& serial, UdpClient& udp, EngineInputs& inputs,
                       EngineOutputs& outputs, RxBuffer& rx, std::string broadcast_address)
    : serial_(serial),
      udp_(udp),
      inputs_(inputs),
      outputs_(outputs),
      rx_(rx),
      broadcast_address_(std::move(broadcast_address)) {}

DeviceLink::~DeviceLink() = default;

void DeviceLink::SetClock(const Clock* clock) { clock_ = clock ? clock : &system_clock_; }

void DeviceLink::SetCycleWork(std::function<void(bool)> parse_received,
                              std::function<int()> comm_task) {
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
  const auto invalid = [&text] {
    return LinkAddressError(LinkAddressError::Box::kPort, text,
                            "'" + text + "' is not a valid port number");
  };
  if (begin == end) throw invalid();
  long long value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') throw invalid();
    value = value * 10 + (c - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) throw invalid();
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) throw invalid();
  return static_cast<std::int32_t>(value);
}

std::uint32_t DeviceLink::InstrumentAddressOrThrow() const {
  const std::string text = inputs_.InstrumentAddress();
  std::uint32_t address = 0;
  if (!UdpClient::ParseIPv4(text, &address)) {
    throw LinkAddressError(LinkAddressError::Box::kAddress, text,
                           "'" + text + "' is not a valid IPv4 address");
  }
  return address;
}

void DeviceLink::SendFrame(const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  if (UsbSelected()) {
    if (!serial_.Active()) return;
    DrainInput();
    try {
      serial_.Write(bytes, n);
    } catch (const std::exception& error) {
      outputs_.AddDiagnosticLine(std::string("serial write: ") + error.what());
    }
    return;
  }
  const std::int32_t port = ParsePortText(inputs_.InstrumentPort());
  const std::uint32_t address = InstrumentAddressOrThrow();
  udp_port_.store(port);
  broadcast_outstanding_.store(false);
  DrainInput();
  // A datagram the system refuses is lost like one lost on the way: the engine times out.
  udp_.SendTo(address, static_cast<std::uint16_t>(port & 0xFFFF), bytes, n);
}

void DeviceLink::BroadcastFrame(const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  const std::int32_t port = ParsePortText(inputs_.InstrumentPort());
  udp_port_.store(port);
  broadcast_outstanding_.store(true);
  DrainInput();
  const std::string broadcast = BroadcastAddress();
  std::uint32_t address = 0;
  if (!UdpClient::ParseIPv4(broadcast, &address)) {
    throw LinkAddressError(LinkAddressError::Box::kBroadcast, broadcast,
                           "'" + broadcast + "' is not a valid broadcast address");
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
  } catch (const std::exception& error) {
    outputs_.AddDiagnosticLine(std::string("serial write: ") + error.what());
  }
}

// Before each request: whatever waits unread (a late or doubled answer to an earlier request,
// a stray byte) is thrown away, so it can never be taken as the answer to this one.
void DeviceLink::DrainInput() {
  constexpr int kMaxReads = 64;  // bounded, even against a peer that never stops sending
  if (input_empty_) {
    // This cycle's poll found nothing waiting a moment ago.
    input_empty_ = false;
    rx_.RxLength = 0;
    return;
  }
  if (UsbSelected()) {
    for (int i = 0; i < kMaxReads && serial_.Read(link_read_.data(), kSerialReadMax) > 0; ++i) {
    }
  } else {
    UdpEndpoint sender;
    for (int i = 0;
         i < kMaxReads && udp_.Receive(link_read_.data(), link_read_.size(), &sender) > 0; ++i) {
    }
  }
  rx_.RxLength = 0;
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
  } catch (const std::exception& error) {
    outputs_.AddDiagnosticLine(std::string("serial reopen: ") + error.what());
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

// The reply is decoded here on the engine thread; only what is shown goes to the UI thread.
void DeviceLink::HandOver(const std::uint8_t* bytes, std::size_t n, bool flush) {
  rx_.Append(bytes, n);
  if (parse_received_) parse_received_(flush);
}

bool DeviceLink::PollLinks(bool usb) {
  if (usb) {
    const std::size_t n = serial_.Read(link_read_.data(), kSerialReadMax);
    input_empty_ = n == 0;
    if (n == 0) return false;
    last_serial_byte_ms_ = Now();
    // Gathered: the parser takes the awaited reply once its length has come, and keeps a
    // reply still arriving until the gap says the rest will not come.
    if (n < kReadBufferSize) HandOver(link_read_.data(), n, false);
    return true;
  }
  bool arrived = false;
  UdpEndpoint sender;
  const std::size_t n = udp_.Receive(link_read_.data(), link_read_.size(), &sender);
  input_empty_ = n == 0;
  if (n > 0) {
    arrived = true;
    // One datagram, one reply: nothing of it waits for a later datagram.
    if (n < kReadBufferSize && Acceptable(sender)) HandOver(link_read_.data(), n, true);
    rx_.RxLength = 0;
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
      SerialTextToConsole();
      arrived = true;
    }
  }
  return arrived;
}

int DeviceLink::EngineCycle() {
  bool arrived = false;
  input_empty_ = false;
  try {
    // One snapshot of the selection per cycle, so a change lands between two cycles.
    const bool usb = UsbSelected();
    if (usb && !serial_.Active()) {
      rx_.RxLength = 0;
      if (EngineWaiter* waiter = waiter_.load()) waiter->Pause(kClosedPortPauseMs);
      // A port that vanished comes back by its stable name, at the device's own pace.
      if (serial_.TryReopen()) return 0;
      if (!inputs_.AutoUpgrade()) return 0;
      // Brings the port back once the instrument has re-enumerated during a batch upgrade.
      try {
        serial_.Reinitialise();
      } catch (const std::exception& error) {
        outputs_.AddDiagnosticLine(std::string("serial reopen: ") + error.what());
      }
      if (serial_.Active()) return 0;
      // A pulled cable closes the port. The batch upgrade's steps go on meanwhile: their
      // requests are dropped, so the probes go unanswered and the engine sees the instrument
      // removed and waits for the next one, as it does on a port that stays open.
    } else {
      arrived = PollLinks(usb);
    }
  } catch (const std::exception& error) {
    outputs_.AddSystemLine(kReadFailedLine);
    outputs_.AddDiagnosticLine(std::string("link read: ") + error.what());
  }
  int wait = RunCommTask();
  if (arrived) return 0;
  const int gap = GapWait();
  if (gap >= 0 && (wait < 0 || gap < wait)) wait = gap;
  return wait;
}

// A serial reply cut short: once no byte has come for the gap, the parser judges what is
// there (skipping what cannot be a frame). Returns how long to wait for that, or -1.
int DeviceLink::GapWait() {
  if (rx_.RxLength <= 0 || !UsbSelected()) return kWaitUntilWoken;
  const std::uint32_t quiet = ElapsedMs(Now(), last_serial_byte_ms_);
  if (quiet < static_cast<std::uint32_t>(kInterByteGapMs)) {
    return kInterByteGapMs - static_cast<int>(quiet);
  }
  if (parse_received_) parse_received_(true);
  rx_.RxLength = 0;
  return 0;
}

int DeviceLink::RunCommTask() {
  if (!comm_task_) return kWaitUntilWoken;
  if (retry_pending_) {
    const std::uint32_t since = ElapsedMs(Now(), retry_stamp_);
    if (since < static_cast<std::uint32_t>(kAddressRetryMs)) {
      return kAddressRetryMs - static_cast<int>(since);
    }
    retry_pending_ = false;
  }
  try {
    const int wait = comm_task_();
    ClearAddressProblemIfMended();
    return wait;
  } catch (const LinkAddressError& error) {
    // The step stays as it was and is tried again, but not back to back: the user may take
    // a while to mend the text.
    ReportAddressProblem(error);
    retry_pending_ = true;
    retry_stamp_ = Now();
    return kAddressRetryMs;
  } catch (const std::exception& error) {
    outputs_.AddSystemLine(kStepFailedLine);
    outputs_.AddDiagnosticLine(std::string("engine step: ") + error.what());
    return 1;
  }
}

void DeviceLink::ReportAddressProblem(const LinkAddressError& error) {
  std::string problem;
  switch (error.WhichBox()) {
    case LinkAddressError::Box::kAddress:
      problem = "Norvane IP地址无效：“" + error.Text() + "”";
      break;
    case LinkAddressError::Box::kPort:
      problem = "端口号无效：“" + error.Text() + "”";
      break;
    case LinkAddressError::Box::kBroadcast:
      problem = "广播地址无效：“" + error.Text() + "”";
      break;
  }
  if (problem == address_problem_) return;  // once until the text changes
  address_problem_ = problem;
  outputs_.AddSystemLine(kStepFailedLine);
  outputs_.AddDiagnosticLine(std::string("engine step: ") + error.what());
  outputs_.ShowLinkProblem(problem);
}

void DeviceLink::ClearAddressProblemIfMended() {
  if (address_problem_.empty()) return;
  if (!UsbSelected()) {
    try {
      ParsePortText(inputs_.InstrumentPort());
      InstrumentAddressOrThrow();
    } catch (const LinkAddressError&) {
      return;  // still unusable; the next send reports it if the text changed
    }
  }
  address_problem_.clear();
  outputs_.ShowLinkProblem("");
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
  return Gb18030ToUtf8(bytes, n);
}

}  // namespace velmax
