// SPDX-License-Identifier: GPL-3.0-or-later
// The USB link as a transport: the serial port, a byte stream. Opening and closing the port
// stay with SerialDevice (the settings dialog, the window's start-up); this carries frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/engine_io.h"
#include "link/serial_device.h"
#include "link/transport.h"

namespace velmax {

class SerialTransport : public Transport {
 public:
  // A read takes at most this much; the rest waits for the next read.
  static constexpr std::size_t kReadMax = 2048;

  // Write and reopen failures go to outputs' diagnostic log.
  SerialTransport(SerialDevice& serial, EngineOutputs& outputs);

  bool Stream() const override { return true; }
  bool Open() const override;
  void Send(const std::uint8_t* bytes, std::size_t n) override;
  Received Receive(std::uint8_t* buffer, std::size_t max) override;
  int Descriptor() const override;
  // A vanished port by its stable name, at most every SerialDevice::kReopenIntervalMs.
  bool Reconnect() override;
  void Reopen() override;

 private:
  SerialDevice& serial_;
  EngineOutputs& outputs_;
};

}  // namespace velmax
