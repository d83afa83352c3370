// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serial_transport.h"

#include <algorithm>
#include <exception>
#include <string>

namespace velmax {

// Forwards the transport calls to the SerialDevice it references, turning an exception from a
// write or a reopen into a diagnostic line, while an error raised by a read passes on to the
// caller.
SerialTransport::SerialTransport(SerialDevice& serial, EngineOutputs& outputs)
    : serial_(serial), outputs_(outputs) {}

bool SerialTransport::Open() const { return serial_.Active(); }

void SerialTransport::Send(const std::uint8_t* bytes, std::size_t n) {
  try {
    serial_.Write(bytes, n);
  } catch (const std::exception& error) {
    outputs_.AddDiagnosticLine(std::string("serial write: ") + error.what());
  }
}

Received SerialTransport::Receive(std::uint8_t* buffer, std::size_t max) {
  Received got;
  const std::size_t asked = std::min(max, kReadMax);
  got.length = serial_.Read(buffer, asked);
  // A full read says nothing about what is left: with 2048 asked, 2048 received gives false and
  // 100 gives true.
  got.took_all = got.length < asked;
  return got;
}

int SerialTransport::Descriptor() const { return serial_.Descriptor(); }

bool SerialTransport::Reconnect() { return serial_.TryReopen(); }

void SerialTransport::Reopen() {
  try {
    serial_.Reinitialise();
  } catch (const std::exception& error) {
    outputs_.AddDiagnosticLine(std::string("serial reopen: ") + error.what());
  }
}

}  // namespace velmax
