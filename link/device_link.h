// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways to the instrument and the engine thread's polling cycle. Frames leave through
// SendFrame (the selected link) or BroadcastFrame (UDP broadcast); EngineCycle gathers what
// arrives into RxBuffer, has the UI thread parse it, and steps the command engine once.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "link/engine_io.h"
#include "link/link_control.h"
#include "link/request_builder.h"
#include "link/rx_buffer.h"
#include "link/serial_device.h"
#include "link/udp_client.h"

namespace velmax {

// How the engine thread waits; EngineThread provides it, tests a fake that never sleeps.
class EngineWaiter {
 public:
  virtual ~EngineWaiter() = default;
  virtual void Wake() = 0;
  // The pause of a cycle while USB is selected and its port closed; Wake ends it early.
  virtual void Pause(int ms) = 0;
};

// What the engine thread does after a cycle.
enum class CyclePace {
  kAgain,  // bytes arrived or the engine moved to another step: run the next cycle at once
  kWait,   // a step waits for a reply or a time limit: wait for activity, at most 1 ms
  kRest,   // the engine is idle with nothing to do; everything that can change that (a post,
           // an immediate send, a CommStep write, a control change, arriving bytes) wakes
           // the thread, so it may wait longer
};

class DeviceLink : public FrameSink, public LinkControl {
 public:
  static constexpr int kUsbIndex = 2;  // ComboBoxCommPort item "2-USB"
  static constexpr std::size_t kReadBufferSize = 16384;
  static constexpr std::size_t kSerialReadMax = 2048;
  static constexpr int kClosedPortPauseMs = 100;

  DeviceLink(SerialDevice& serial, UdpClient& udp, EngineInputs& inputs, EngineOutputs& outputs,
             UiThread& ui, RxBuffer& rx, std::string broadcast_address = "255.255.255.255");
  ~DeviceLink() override;
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // What a cycle runs besides polling: the reply parser (run on the UI thread) and one step
  // of the command engine, which tells how the thread should go on.
  void SetCycleWork(std::function<void()> parse_received, std::function<CyclePace()> comm_task);
  void SetWaiter(EngineWaiter* waiter);
  // Text lines decoded from the instrument's 8-bit code page go out as UTF-8; the default
  // decodes GB18030. The UI may install its own.
  void SetConsoleDecoder(std::function<std::string(const std::uint8_t*, std::size_t)> decode);

  // FrameSink. Raise LinkAddressError on an unusable port or address text.
  void SendFrame(const std::uint8_t* bytes, std::size_t n) override;
  void BroadcastFrame(const std::uint8_t* bytes, std::size_t n) override;
  // Where BroadcastFrame sends to (255.255.255.255 unless set); either thread.
  void SetBroadcastAddress(const std::string& address);
  std::string BroadcastAddress() const;
  // Writes to the serial port when it is open; failures are swallowed.
  void SerialWrite(const std::uint8_t* bytes, std::size_t n);

  // LinkControl
  bool CanSendNow(bool broadcast) override;
  void ReopenSerial() override;
  void Wake() override;

  // One pass of the engine thread: kAgain when bytes arrived, else what the step said.
  CyclePace EngineCycle();
  // UI thread: shows ConsoleText as lines of MemoLuaOut and empties it.
  void SerialTextToConsole();

  // Descriptors whose readability ends the engine thread's wait: the selected link's, and
  // the serial port's while UDP is selected and the port is open. Returns how many.
  std::size_t PollDescriptors(int* fds, std::size_t max) const;

  std::int32_t UdpPort() const { return udp_port_.load(); }
  bool BroadcastOutstanding() const { return broadcast_outstanding_.load(); }
  std::size_t ConsoleTextLength() const { return console_length_; }

  // The integer text of EditScanPort, or LinkAddressError.
  static std::int32_t ParsePortText(const std::string& text);

 private:
  bool UsbSelected() const { return inputs_.CommPortIndex() == kUsbIndex; }
  std::uint32_t InstrumentAddressOrThrow() const;
  bool Acceptable(const UdpEndpoint& sender) const;
  void HandOver(const std::uint8_t* bytes, std::size_t n);
  bool PollLinks(bool usb);
  std::string DecodeLine(const std::uint8_t* bytes, std::size_t n);

  SerialDevice& serial_;
  UdpClient& udp_;
  EngineInputs& inputs_;
  EngineOutputs& outputs_;
  UiThread& ui_;
  RxBuffer& rx_;
  mutable std::mutex broadcast_mutex_;
  std::string broadcast_address_;

  std::function<void()> parse_received_;
  std::function<CyclePace()> comm_task_;
  std::function<std::string(const std::uint8_t*, std::size_t)> decode_;
  std::atomic<EngineWaiter*> waiter_{nullptr};

  // No datagram and no serial write interleaves with another, whichever thread sends.
  std::mutex send_mutex_;
  std::atomic<std::int32_t> udp_port_{30010};
  std::atomic<bool> broadcast_outstanding_{false};

  std::array<std::uint8_t, kReadBufferSize> link_read_{};
  std::array<std::uint8_t, kReadBufferSize> serial_read_{};
  std::array<std::uint8_t, kReadBufferSize> console_text_{};
  std::size_t console_length_ = 0;

  std::mutex iconv_mutex_;
  void* iconv_ = nullptr;  // iconv_t of GB18030 -> UTF-8, opened once
};

}  // namespace velmax
