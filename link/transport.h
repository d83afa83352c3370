// SPDX-License-Identifier: GPL-3.0-or-later
// One way to the instrument as the device link uses it. There is one implementation per
// transport, interchangeable: the serial port (SerialTransport, a byte stream) and the UDP
// socket (UdpTransport, one datagram per frame); a test may put a fake of its own in their
// place. DeviceLink picks one by the link selection and speaks to it only through this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmax {

// What one Receive took.
struct Received {
  // Bytes that came; a datagram's full length even where it did not fit. 0: nothing waited.
  std::size_t length = 0;
  // False for a datagram of another host while no broadcast awaits every instrument's answer.
  bool from_instrument = true;
  // Nothing more waited at that moment: a stream read took less than it asked for, or no
  // datagram waited behind this one.
  bool took_all = false;
};

class Transport {
 public:
  // Reads a drain makes at most, even against a peer that never stops sending.
  static constexpr int kMaxDrainReads = 64;

  virtual ~Transport() = default;

  // A stream delivers a reply in pieces, gathered until the frame is whole (a USB serial
  // port sends 64 bytes at a time); a datagram is one whole reply.
  virtual bool Stream() const = 0;
  // True while a frame sent now would go out: the serial port is open; a socket always is.
  virtual bool Open() const = 0;
  // Raises LinkAddressError when the destination of the next frame is unusable (the address
  // or port text of the network link); a stream has none.
  virtual void CheckDestination() const {}
  // Sends one whole frame; raises LinkAddressError as CheckDestination does. A failure of the
  // system is reported, never raised: the frame is lost as on the way and the engine times out.
  virtual void Send(const std::uint8_t* bytes, std::size_t n) = 0;
  // Takes what waits without waiting, at most `max` bytes into `buffer`.
  virtual Received Receive(std::uint8_t* buffer, std::size_t max) = 0;
  // Throws away whatever waits unread, in at most kMaxDrainReads reads.
  virtual void DrainInput();
  // The descriptor whose readability ends the engine thread's wait; -1 while closed.
  virtual int Descriptor() const = 0;
  // While closed because the device vanished: tries, at the device's own pace, to open it
  // again. Returns true once open.
  virtual bool Reconnect() { return Open(); }
  // Closes and opens again (the batch upgrade's instrument re-enumerated); a failure is
  // reported, not raised.
  virtual void Reopen() {}
};

}  // namespace velmax
