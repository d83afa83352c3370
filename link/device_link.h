// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways to the instrument and the engine thread's polling cycle. The link selection
// picks the transport (USB: the serial one, else UDP), which is then used only through the
// Transport interface. Frames leave through SendFrame (the selected link) or BroadcastFrame
// (UDP broadcast); EngineCycle gathers what arrives into RxBuffer, has the reply parser judge
// it, and steps the command engine once.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "link/engine_commands.h"
#include "link/engine_io.h"
#include "link/link_control.h"
#include "link/request_builder.h"
#include "link/rx_buffer.h"
#include "link/transport.h"
#include "link/udp_transport.h"

namespace velmax {

// How the engine thread waits; EngineThread provides it, tests a fake that never sleeps.
class EngineWaiter {
 public:
  virtual ~EngineWaiter() = default;
  virtual void Wake() = 0;
  // The pause of a cycle while USB is selected and its port closed; Wake ends it early.
  virtual void Pause(int ms) = 0;
};

// What a cycle tells the engine thread: how long it may wait for activity (arriving bytes,
// a wake-up) before the next cycle. 0 runs the next cycle at once; kWaitUntilWoken waits for
// activity only.
constexpr int kWaitUntilWoken = -1;

class DeviceLink : public FrameSink, public LinkControl {
 public:
  // The items of ComboBoxCommPort: the two network interfaces share the UDP transport.
  static constexpr int kEthernetIndex = 0;  // "0-以太网"
  static constexpr int kWifiIndex = 1;      // "1-WiFi"
  static constexpr int kUsbIndex = 2;       // "2-USB"
  // The read buffer; a datagram of this size or more is no reply and is dropped.
  static constexpr std::size_t kReadBufferSize = 16384;
  static constexpr int kClosedPortPauseMs = 100;
  // A reply that stops short of its length is judged when no byte has come for this long.
  // A USB serial port delivers a reply in 64-byte packets, one per 1 ms frame of the bus,
  // and a loaded host may hold a packet back for several milliseconds; 20 ms is well past
  // any gap inside one reply and far below every time limit of the engine (100 ms and up).
  static constexpr int kInterByteGapMs = 20;
  // Engine steps a cycle runs back to back after bytes came, at most (a read-out's end to
  // the next start takes five).
  static constexpr int kStepsPerArrival = 16;
  // An unusable address or port text: the step is tried again at most this often.
  static constexpr int kAddressRetryMs = 100;

  // `usb` is the link of item "2-USB" (a SerialTransport in the program); `network` the
  // link of every other item and of the broadcasts.
  DeviceLink(Transport& usb, UdpTransport& network, EngineInputs& inputs, EngineOutputs& outputs,
             RxBuffer& rx, std::string broadcast_address = "255.255.255.255");
  ~DeviceLink() override;
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // What a cycle runs besides polling, both on the engine thread: the reply parser (its
  // argument says no more bytes of a frame still arriving will come) and one step of the
  // command engine, which returns how long the thread may wait.
  void SetCycleWork(std::function<void(bool flush)> parse_received, std::function<int()> comm_task);
  void SetWaiter(EngineWaiter* waiter);
  // The millisecond tick of the inter-byte gap and the address retry; the system's by default.
  void SetClock(const Clock* clock);
  // Text lines decoded from the instrument's 8-bit code page go out as UTF-8; the default
  // decodes GB18030. The UI may install its own.
  void SetConsoleDecoder(std::function<std::string(const std::uint8_t*, std::size_t)> decode);

  // FrameSink. Raise LinkAddressError on an unusable port or address text.
  void SendFrame(const std::uint8_t* bytes, std::size_t n) override;
  void BroadcastFrame(const std::uint8_t* bytes, std::size_t n) override;
  // Where BroadcastFrame sends to (255.255.255.255 unless set); either thread.
  void SetBroadcastAddress(const std::string& address);
  std::string BroadcastAddress() const;

  // LinkControl
  bool CanSendNow(bool broadcast) override;
  void ReopenSerial() override;
  void Wake() override;
  bool LinkOpen() const override;

  // One pass of the engine thread; returns how long the thread may wait (see above).
  int EngineCycle();
  // Shows ConsoleText as lines of MemoLuaOut (queued to the UI thread) and empties it.
  void SerialTextToConsole();

  // Descriptors whose readability ends the engine thread's wait: the selected link's, and
  // the USB link's while the network is selected and the port is open. Returns how many.
  std::size_t PollDescriptors(int* fds, std::size_t max) const;

  std::size_t ConsoleTextLength() const { return console_length_; }

 private:
  Transport& Selected() const;
  void HandOver(const std::uint8_t* bytes, std::size_t n, bool flush);
  bool PollLinks(Transport& link);
  bool ReadConsole();
  void DrainInput(Transport& link);
  int GapWait();
  int RunCommTask();
  void ReportAddressProblem(const LinkAddressError& error);
  void ClearAddressProblemIfMended();
  std::string DecodeLine(const std::uint8_t* bytes, std::size_t n);
  std::uint32_t Now() const { return clock_->NowMs(); }

  Transport& usb_;
  UdpTransport& network_;
  EngineInputs& inputs_;
  EngineOutputs& outputs_;
  RxBuffer& rx_;
  mutable std::mutex broadcast_mutex_;
  std::string broadcast_address_;

  std::function<void(bool)> parse_received_;
  std::function<int()> comm_task_;
  std::function<std::string(const std::uint8_t*, std::size_t)> decode_;
  std::atomic<EngineWaiter*> waiter_{nullptr};

  // No datagram and no serial write interleaves with another, whichever thread sends.
  std::mutex send_mutex_;

  std::array<std::uint8_t, kReadBufferSize> link_read_{};
  std::array<std::uint8_t, kReadBufferSize> console_read_{};
  std::array<std::uint8_t, kReadBufferSize> console_text_{};
  std::size_t console_length_ = 0;

  SystemClock system_clock_;
  const Clock* clock_ = &system_clock_;
  std::uint32_t last_stream_byte_ms_ = 0;  // engine thread
  bool input_empty_ = false;  // engine thread: this cycle's read of the link found nothing
  std::atomic<bool> sent_in_cycle_{false};  // a frame went out over the link in this cycle
  bool retry_pending_ = false;              // engine thread: an address error waits it out
  std::uint32_t retry_stamp_ = 0;
  std::string address_problem_;  // engine thread: the box and text last reported, or empty
};

}  // namespace velmax
