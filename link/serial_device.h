// SPDX-License-Identifier: GPL-3.0-or-later
// The USB link: a serial port on termios, 2,000,000 bit/s 8N1 by default, non-blocking reads,
// writes safe from any thread. On Linux a port is a device path; PortNo is the number kept in
// the settings file and maps to a USB serial port in one place (PortPathFor).
//
// A USB port can vanish (the cable is pulled, the instrument resets) and come back under
// another ttyACM number. The device notices the hang-up, closes the descriptor, tells its
// listener, and remembers the port by its stable name (the /dev/serial/by-id link, which
// survives re-enumeration; for any other path, the path itself), so that TryReopen can bring
// it back without the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmax {

enum class SerialParity { None, Odd, Even, Mark, Space };

// A failure of the port. The text is the one the user sees; `Code` keeps the system's errno
// (0 when the failure was not a system call's).
class SerialError : public std::runtime_error {
 public:
  explicit SerialError(const std::string& text, int code = 0)
      : std::runtime_error(text), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

enum class SerialEvent {
  kLost,          // an open port vanished; TryReopen brings it back when it returns
  kReopened,      // TryReopen opened it again
  kReopenFailed,  // the port is back but cannot be opened (once per reason, e.g. permissions)
  kWaiting,       // an open found no device there; TryReopen opens it when it appears
};

class SerialDevice {
 public:
  // Between two reopen attempts of a vanished port. A re-enumerated USB device shows up
  // within about a second, and udev may give it its group a moment after the node appears,
  // so a first attempt can fail where the next succeeds; four attempts a second cost nothing
  // and never spin.
  static constexpr int kReopenIntervalMs = 250;

  SerialDevice();
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  bool Active() const;
  // Opening raises SerialError with a message in Chinese that says why and, where there is
  // one, the way out; closing a closed port is harmless. Both end a vanished port's reopen.
  void SetActive(bool active);
  // Opens the port as SetActive(true) does, but a device that is not there (the cable is out)
  // is waited for as a vanished port is: the port is marked Lost under its stable name, the
  // listener hears kWaiting, and TryReopen opens it once it appears. Returns whether the port
  // is open now; any other failure raises SerialError.
  bool OpenOrWait();

  int PortNo() const;
  // Sets the number; the path follows it (PortPathFor, resolved at every open).
  void SetPortNo(int port_no);
  std::string PortName() const;  // the device path, e.g. /dev/ttyACM0 or a pty slave
  // Any path (a /dev/serial/by-id link, a built-in UART, a pty); PortNo stays as it is.
  void SetPortName(const std::string& path);
  // True while the path follows PortNo; false after SetPortName.
  bool PathFollowsPortNo() const;
  std::uint32_t Baud() const;
  void SetBaud(std::uint32_t baud);
  SerialParity Parity() const;
  void SetParity(SerialParity parity);

  // Takes at most `max` received bytes without waiting; 0 when nothing waits or closed. A
  // port that has vanished is closed, reported to the listener and raises SerialError.
  std::size_t Read(std::uint8_t* buffer, std::size_t max);
  // Queues the bytes and returns; the whole frame goes out before another Write's bytes.
  void Write(const std::uint8_t* bytes, std::size_t n);
  // Drops internal state and reopens (batch upgrade after the instrument re-enumerated).
  void Reinitialise();
  // The descriptor to poll for readability, -1 while closed.
  int Descriptor() const;

  // True from the moment an open port vanished until it is open again or the user closes it
  // or chooses another port.
  bool Lost() const;
  // While Lost: at most once every kReopenIntervalMs, tries to open the port again by its
  // stable name. Returns true when the port is open again. Never raises.
  bool TryReopen();
  // How many reopen attempts TryReopen has made (those the interval let through).
  std::uint64_t ReopenAttempts() const;
  // The path a vanished port is reopened by (empty before the first open).
  std::string ReopenPath() const;

  // Called with kLost and kReopened from the thread that noticed (the engine thread as a
  // rule), outside the device's lock, with the port name shown to the user; with
  // kReopenFailed, with the reason in the user's words instead.
  void SetListener(std::function<void(SerialEvent, const std::string&)> listener);

  // Where the stable names live (default /dev/serial/by-id); tests use a folder of their own.
  void SetStableNameFolder(const std::string& folder);
  // Where the ports that PortNo counts live (default /dev); tests use a folder of their own.
  void SetDeviceFolder(const std::string& folder);

  // The USB serial ports of a device folder: ttyACM in number order, then ttyUSB. Built-in
  // UARTs (ttyS) are never among them.
  static std::vector<std::string> UsbSerialPorts(const std::string& dev_folder = "/dev");
  // PortNo n is the nth USB serial port; when fewer are plugged in, the path a first
  // instrument would get (ttyACM(n-1)), so that opening it says the device is missing.
  static std::string PortPathFor(int port_no, const std::string& dev_folder = "/dev");
  // The link in `folder` that resolves to the same device as `path`, or empty.
  static std::string StableNameFor(const std::string& path,
                                   const std::string& folder = "/dev/serial/by-id");

 private:
  void OpenLocked(const std::string& path);
  void CloseLocked();
  // The path the port opens by: the chosen one, or the one of PortNo.
  std::string NameLocked() const;
  // Closes the vanished port and returns the event to report.
  void MarkLostLocked();
  void Notify(SerialEvent event, const std::string& port);

  mutable std::mutex mutex_;
  int fd_ = -1;
  int port_no_ = 2;
  std::string port_name_;          // empty until a port number's path is first looked up
  bool name_from_port_no_ = true;  // the path follows PortNo, resolved at every open
  std::uint32_t baud_ = 2000000;
  SerialParity parity_ = SerialParity::None;
  std::string stable_folder_ = "/dev/serial/by-id";
  std::string device_folder_ = "/dev";
  std::string reopen_path_;  // the stable name of the port last opened
  bool lost_ = false;
  std::int64_t next_reopen_ms_ = 0;
  int reported_reopen_error_ = 0;  // the last failure reason told, so it is told once
  std::uint64_t reopen_attempts_ = 0;
  std::function<void(SerialEvent, const std::string&)> listener_;
};

}  // namespace velmax
