// SPDX-License-Identifier: GPL-3.0-or-later
// The network link: one UDP socket on the OS API, bound to an ephemeral local port from its
// creation, never blocking. Every send names its destination; one datagram per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmax {

class UdpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An IPv4 address in network byte order with a port in host order.
struct UdpEndpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  std::string AddressText() const;
};

class UdpClient {
 public:
  // Opens the socket and binds it to any local address, port chosen by the system. Address
  // reuse stays off. Raises UdpError when the system refuses.
  UdpClient();
  ~UdpClient();
  UdpClient(const UdpClient&) = delete;
  UdpClient& operator=(const UdpClient&) = delete;

  // Dotted IPv4 text to an address in network byte order; false when the text is no address.
  static bool ParseIPv4(const std::string& text, std::uint32_t* address);

  // One datagram to address:port. Returns false when the system did not take it.
  bool SendTo(std::uint32_t address, std::uint16_t port, const std::uint8_t* bytes, std::size_t n);
  // One datagram to a broadcast address; enables broadcasting on the socket first.
  bool Broadcast(std::uint32_t address, std::uint16_t port, const std::uint8_t* bytes,
                 std::size_t n);
  // Takes one waiting datagram without waiting: returns its full length (0 when none
  // waits), copies at most `max` bytes of it and fills in the sender. `none_behind`, when
  // given, tells whether no other datagram was waiting behind it at that moment. Raises
  // UdpError on a socket failure.
  std::size_t Receive(std::uint8_t* buffer, std::size_t max, UdpEndpoint* sender,
                      bool* none_behind = nullptr);

  // Readable while a datagram waits in the socket; one already taken from the socket and held
  // (see Receive) does not make it readable, so a caller that saw `none_behind` false reads
  // again without waiting.
  int Descriptor() const { return fd_; }
  std::uint16_t LocalPort() const { return local_port_; }

  // The largest datagram a held one keeps whole.
  static constexpr std::size_t kLargestDatagram = 65536;

 private:
  // Receive asks the system for two datagrams in one call: the second tells whether another
  // waits, without a read that finds nothing. It is held here and comes out first next time.
  struct Held {
    std::vector<std::uint8_t> bytes;
    std::size_t length = 0;  // its full length; 0: none held
    UdpEndpoint sender;
  };

  int fd_ = -1;
  std::uint16_t local_port_ = 0;
  Held held_;
};

}  // namespace velmax
