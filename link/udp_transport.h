// SPDX-License-Identifier: GPL-3.0-or-later
// The network link as a transport: the UDP socket, one datagram per frame, to the address
// and port of EditQzIPAddr and EditScanPort as they read when the frame goes out. It also
// sends the device search's broadcast, whose answers come from every instrument.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/engine_io.h"
#include "link/transport.h"
#include "link/udp_client.h"

namespace velmax {

class UdpTransport : public Transport {
 public:
  UdpTransport(UdpClient& udp, const EngineInputs& inputs);

  bool Stream() const override { return false; }
  bool Open() const override { return true; }
  // The port text, then the address text.
  void CheckDestination() const override;
  // To the instrument's address and port; a search's broadcast is answered no longer.
  void Send(const std::uint8_t* bytes, std::size_t n) override;
  // One datagram. Only the instrument's own count, unless a broadcast is outstanding.
  Received Receive(std::uint8_t* buffer, std::size_t max) override;
  int Descriptor() const override { return udp_.Descriptor(); }

  // Raises LinkAddressError on an unusable port text.
  void CheckPort() const { PortOrThrow(); }
  // Before a broadcast: reads the port (raising LinkAddressError) and takes every
  // instrument's answer from now until the next Send.
  void AwaitEveryInstrument();
  // One datagram to `address` (a broadcast address) at that port; raises LinkAddressError
  // when the address text is unusable.
  void Broadcast(const std::string& address, const std::uint8_t* bytes, std::size_t n);

  // The port of the last frame sent (30010 before the first).
  std::int32_t Port() const { return port_.load(); }
  bool BroadcastOutstanding() const { return broadcast_outstanding_.load(); }

  // The integer text of EditScanPort, or LinkAddressError.
  static std::int32_t ParsePortText(const std::string& text);

 private:
  std::int32_t PortOrThrow() const;
  std::uint32_t AddressOrThrow() const;
  bool FromInstrument(const UdpEndpoint& sender) const;

  UdpClient& udp_;
  const EngineInputs& inputs_;
  std::atomic<std::int32_t> port_{30010};
  std::atomic<bool> broadcast_outstanding_{false};
};

}  // namespace velmax
