// SPDX-License-Identifier: GPL-3.0-or-later
// A UDP socket on a loopback address with an ephemeral port: the far end of the network link
// in tests. Every wait has a deadline, so a missing datagram fails a test instead of hanging.
#pragma once

#include <arpa/inet.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmax::testing {

struct Datagram {
  std::vector<std::uint8_t> bytes;
  std::uint32_t from_address = 0;  // network byte order
  std::uint16_t from_port = 0;
};

class UdpPeer {
 public:
  // bind_address "0.0.0.0" receives loopback broadcasts too (nothing is sent off the host).
  explicit UdpPeer(const std::string& bind_address = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("peer socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, bind_address.c_str(), &local.sin_addr);
    socklen_t length = sizeof local;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
      ::close(fd_);
      throw std::runtime_error("peer bind " + bind_address);
    }
    port_ = ntohs(local.sin_port);
  }
  ~UdpPeer() { ::close(fd_); }
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  int Descriptor() const { return fd_; }

  void SendTo(const std::string& address, std::uint16_t port,
              const std::vector<std::uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    to.sin_port = htons(port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // Sends to 127.0.0.1:port and returns once the datagram waits in `receiver`'s queue (its
  // receive memory grew), so that several datagrams can be made to wait at once. Nothing may
  // read `receiver` meanwhile.
  bool SendQueued(std::uint16_t port, const std::vector<std::uint8_t>& bytes, int receiver) {
    const std::uint32_t before = ReceiveMemory(receiver);
    SendTo("127.0.0.1", port, bytes);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReceiveMemory(receiver) <= before) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, 1);
    }
    return true;
  }
  static std::uint32_t ReceiveMemory(int fd) {
    std::uint32_t info[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof info;
    ::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &length);
    return info[SK_MEMINFO_RMEM_ALLOC];
  }
  void Reply(const Datagram& to, const std::vector<std::uint8_t>& bytes) {
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_addr.s_addr = to.from_address;
    dest.sin_port = htons(to.from_port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&dest), sizeof dest);
  }

  // The next datagram, or nothing when none came before the deadline.
  std::optional<Datagram> Receive(std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(deadline.count())) <= 0) return std::nullopt;
    Datagram d;
    d.bytes.resize(65536);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(got));
    d.from_address = from.sin_addr.s_addr;
    d.from_port = ntohs(from.sin_port);
    return d;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace velmax::testing
