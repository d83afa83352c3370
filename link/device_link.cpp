// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/device_link.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/gb18030.h"
#include "core/language.h"
#include "link/elapsed.h"
#include "link/engine_commands.h"

namespace velmax {

namespace {

constexpr char kReadFailedLine[] = VX_TEXT("读取数据异常");
constexpr char kStepFailedLine[] = VX_TEXT("执行UserCmd异常");

}  // namespace

DeviceLink::DeviceLink(Transport& usb, UdpTransport& network, EngineInputs& inputs,
                       EngineOutputs& outputs, RxBuffer& rx, std::string broadcast_address)
    : usb_(usb),
      network_(network),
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

Transport& DeviceLink::Selected() const {
  if (inputs_.CommPortIndex() == kUsbIndex) return usb_;
  return network_;
}

void DeviceLink::SendFrame(const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  Transport& link = Selected();
  if (!link.Open()) return;  // the port closed: dropped, the engine runs into its limit
  link.CheckDestination();   // an unusable text throws nothing away
  DrainInput(link);
  link.Send(bytes, n);
  sent_in_cycle_.store(true, std::memory_order_relaxed);
}

void DeviceLink::BroadcastFrame(const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard<std::mutex> lock(send_mutex_);
  network_.AwaitEveryInstrument();
  DrainInput(Selected());
  network_.Broadcast(BroadcastAddress(), bytes, n);
  sent_in_cycle_.store(true, std::memory_order_relaxed);
}

void DeviceLink::SetBroadcastAddress(const std::string& address) {
  std::lock_guard<std::mutex> lock(broadcast_mutex_);
  broadcast_address_ = address;
}

std::string DeviceLink::BroadcastAddress() const {
  std::lock_guard<std::mutex> lock(broadcast_mutex_);
  return broadcast_address_;
}

// Before each request: whatever waits unread (a late or doubled answer to an earlier request,
// a stray byte) is thrown away, so it can never be taken as the answer to this one.
void DeviceLink::DrainInput(Transport& link) {
  // Unless this cycle's poll found nothing waiting a moment ago.
  if (!input_empty_) link.DrainInput();
  input_empty_ = false;
  rx_.RxLength = 0;
}

bool DeviceLink::CanSendNow(bool broadcast) {
  if (broadcast) {
    network_.CheckPort();
    return true;
  }
  Transport& link = Selected();
  link.CheckDestination();
  return link.Open();
}

void DeviceLink::ReopenSerial() { usb_.Reopen(); }

bool DeviceLink::LinkOpen() const { return Selected().Open(); }

void DeviceLink::Wake() {
  if (EngineWaiter* waiter = waiter_.load()) waiter->Wake();
}

// The reply is decoded here on the engine thread; only what is shown goes to the UI thread.
void DeviceLink::HandOver(const std::uint8_t* bytes, std::size_t n, bool flush) {
  rx_.Append(bytes, n);
  if (parse_received_) parse_received_(flush);
}

bool DeviceLink::PollLinks(Transport& link) {
  const Received got = link.Receive(link_read_.data(), link_read_.size());
  // A read that took all there was (a stream read that did not fill the buffer, a datagram
  // with none behind it) says what an empty read would have said: the send after the reply
  // completed in this cycle need not read the link again.
  input_empty_ = got.length == 0 || got.took_all;
  bool arrived = got.length > 0;
  if (arrived && link.Stream()) {
    last_stream_byte_ms_ = Now();
    // Gathered: the parser takes the awaited reply once its length has come, and keeps a
    // reply still arriving until the gap says the rest will not come.
    if (got.length < kReadBufferSize) HandOver(link_read_.data(), got.length, false);
  } else if (arrived) {
    // One datagram, one reply: nothing of it waits for a later datagram.
    if (got.length < kReadBufferSize && got.from_instrument) {
      HandOver(link_read_.data(), got.length, true);
    }
    rx_.RxLength = 0;
  }
  // While the network carries the frames, the serial port carries the instrument's console.
  if (&link != &usb_ && ReadConsole()) arrived = true;
  return arrived;
}

bool DeviceLink::ReadConsole() {
  if (!usb_.Open()) return false;
  const std::size_t got = usb_.Receive(console_read_.data(), console_read_.size()).length;
  // An empty read would show nothing, so no line is made then.
  if (got == 0) return false;
  const std::size_t room = console_text_.size() - console_length_;
  const std::size_t take = got < room ? got : room;
  std::copy(console_read_.data(), console_read_.data() + take,
            console_text_.data() + console_length_);
  console_length_ += take;
  SerialTextToConsole();
  return true;
}

int DeviceLink::EngineCycle() {
  bool arrived = false;
  bool was_open = false;
  Transport* polled = nullptr;
  input_empty_ = false;
  sent_in_cycle_.store(false, std::memory_order_relaxed);
  try {
    // One snapshot of the selection per cycle, so a change lands between two cycles.
    Transport& link = Selected();
    polled = &link;
    was_open = link.Open();
    if (!was_open) {
      rx_.RxLength = 0;
      if (EngineWaiter* waiter = waiter_.load()) waiter->Pause(kClosedPortPauseMs);
      // A port that vanished comes back by its stable name, at the device's own pace.
      if (link.Reconnect()) return 0;
      if (!inputs_.AutoUpgrade()) return 0;
      // Brings the port back once the instrument has re-enumerated during a batch upgrade.
      link.Reopen();
      if (link.Open()) return 0;
      // A pulled cable closes the port. The batch upgrade's steps go on meanwhile: their
      // requests are dropped, so the probes go unanswered and the engine sees the instrument
      // removed and waits for the next one, as it does on a port that stays open.
    } else {
      arrived = PollLinks(link);
    }
  } catch (const std::exception& error) {
    outputs_.AddSystemLine(kReadFailedLine);
    outputs_.AddDiagnosticLine(std::string("link read: ") + error.what());
  }
  int wait = RunCommTask();
  // The port vanished in this cycle: its descriptor is gone from the poll, so a wait for
  // activity could last for ever on an idle engine. The next cycle takes the closed-port
  // path at once, which paces itself and brings the port back when it returns.
  if (was_open && polled != nullptr && !polled->Open()) return 0;
  // Bytes came in this cycle, perhaps the answer that ends the exchange: the engine steps on
  // at once while it has more to do, so the next request leaves in this cycle and not after
  // another read of the link. One step per call as ever, so the frames and their order are
  // the same; a sending step ends the run in its waiting step.
  for (int step = 1; arrived && wait == 0 && step < kStepsPerArrival; ++step) wait = RunCommTask();
  // Bytes came: more may follow at once, so the next cycle runs without a wait; unless a
  // request went out after them, which emptied the input first: then only its answer or a
  // wake-up can move the engine, and the poll returns as soon as anything is readable.
  if (arrived && !sent_in_cycle_.load(std::memory_order_relaxed)) return 0;
  const int gap = GapWait();
  if (gap >= 0 && (wait < 0 || gap < wait)) wait = gap;
  return wait;
}

// A serial reply cut short: once no byte has come for the gap, the parser judges what is
// there (skipping what cannot be a frame). Returns how long to wait for that, or -1.
int DeviceLink::GapWait() {
  if (rx_.RxLength <= 0 || !Selected().Stream()) return kWaitUntilWoken;
  const std::uint32_t quiet = ElapsedMs(Now(), last_stream_byte_ms_);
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
      problem = Tr("Norvane IP地址无效：“") + error.Text() + "”";
      break;
    case LinkAddressError::Box::kPort:
      problem = Tr("端口号无效：“") + error.Text() + "”";
      break;
    case LinkAddressError::Box::kBroadcast:
      problem = Tr("广播地址无效：“") + error.Text() + "”";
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
  try {
    Selected().CheckDestination();
  } catch (const LinkAddressError&) {
    return;  // still unusable; the next send reports it if the text changed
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
  const Transport& link = Selected();
  const int link_fd = link.Descriptor();
  if (link_fd >= 0 && count < max) fds[count++] = link_fd;
  // The console, while the network is selected.
  const int console_fd = &link != &usb_ ? usb_.Descriptor() : -1;
  if (console_fd >= 0 && count < max) fds[count++] = console_fd;
  return count;
}

std::string DeviceLink::DecodeLine(const std::uint8_t* bytes, std::size_t n) {
  if (decode_) return decode_(bytes, n);
  return Gb18030ToUtf8(bytes, n);
}

}  // namespace velmax
