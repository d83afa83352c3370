// SPDX-License-Identifier: GPL-3.0-or-later
// The USB link: a serial port on termios, 2,000,000 bit/s 8N1 by default, non-blocking reads,
// writes safe from any thread. On Linux a port is a device path; PortNo is the number kept in
// the settings file and maps to a path in one place (PortPathFor).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace velmax {

enum class SerialParity { None, Odd, Even, Mark, Space };

class SerialError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SerialDevice {
 public:
  SerialDevice();
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  bool Active() const;
  // Opening raises SerialError with a readable message when the port cannot be opened;
  // closing a closed port is harmless.
  void SetActive(bool active);

  int PortNo() const;
  // Sets the number and the device path the next open uses (PortPathFor).
  void SetPortNo(int port_no);
  std::string PortName() const;  // the device path, e.g. /dev/ttyACM0 or a pty slave
  // Any path (a pty slave in tests); PortNo stays as it is.
  void SetPortName(const std::string& path);
  std::uint32_t Baud() const;
  void SetBaud(std::uint32_t baud);
  SerialParity Parity() const;
  void SetParity(SerialParity parity);

  // Takes at most `max` received bytes without waiting; 0 when nothing waits or closed.
  std::size_t Read(std::uint8_t* buffer, std::size_t max);
  // Queues the bytes and returns; the whole frame goes out before another Write's bytes.
  void Write(const std::uint8_t* bytes, std::size_t n);
  // Drops internal state and reopens (batch upgrade after the instrument re-enumerated).
  void Reinitialise();
  // The descriptor to poll for readability, -1 while closed.
  int Descriptor() const;

  // PortNo n maps to /dev/ttyACM(n-1) when that exists, else /dev/ttyUSB(n-1), else
  // /dev/ttyS(n-1).
  static std::string PortPathFor(int port_no);

 private:
  mutable std::mutex mutex_;
  int fd_ = -1;
  int port_no_ = 2;
  std::string port_name_;
  bool name_from_port_no_ = true;  // the path follows PortNo, resolved at every open
  std::uint32_t baud_ = 2000000;
  SerialParity parity_ = SerialParity::None;
};

}  // namespace velmax
