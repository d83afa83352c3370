// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/udp_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmax {

// Owns one non-blocking IPv4 UDP socket, from the constructor that binds it to the destructor that
// closes it. Sends go straight to the system with the destination given in the call. Receive asks
// for two datagrams at a time and keeps the second in held_, so a later call empties that slot
// before it reads the socket again. Addresses stay in network byte order throughout, while ports
// are converted where they enter or leave a socket structure.
std::string UdpEndpoint::AddressText() const {
  in_addr in{};
  in.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

UdpClient::UdpClient() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw UdpError(std::string("Cannot create UDP socket: ") + std::strerror(errno));
  const int off = 0;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = 0;
  socklen_t length = sizeof local;
  // Port 0 lets the system choose, so getsockname is needed to learn the number that LocalPort
  // reports.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    // The reason is taken before close, which may overwrite errno. The descriptor is closed here
    // because a constructor that throws never gets its destructor run.
    const std::string reason = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    throw UdpError("Cannot bind UDP socket: " + reason);
  }
  local_port_ = ntohs(local.sin_port);
}

UdpClient::~UdpClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpClient::ParseIPv4(const std::string& text, std::uint32_t* address) {
  in_addr in{};
  // On a bad text *address is left as it was.
  if (::inet_pton(AF_INET, text.c_str(), &in) != 1) return false;
  *address = in.s_addr;
  return true;
}

bool UdpClient::SendTo(std::uint32_t address, std::uint16_t port, const std::uint8_t* bytes,
                       std::size_t n) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = htons(port);
  for (;;) {
    const ssize_t sent =
        ::sendto(fd_, bytes, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent >= 0) return static_cast<std::size_t>(sent) == n;
    // A signal that interrupted the call sent nothing, so the same datagram is tried again; other
    // errors give up on it.
    if (errno != EINTR) return false;
  }
}

bool UdpClient::Broadcast(std::uint32_t address, std::uint16_t port, const std::uint8_t* bytes,
                          std::size_t n) {
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  return SendTo(address, port, bytes, n);
}

std::size_t UdpClient::Receive(std::uint8_t* buffer, std::size_t max, UdpEndpoint* sender,
                               bool* none_behind) {
  if (none_behind) *none_behind = false;
  // The socket is not asked on this path, so none_behind stays false and the caller has to read
  // once more to learn whether anything waits.
  if (held_.length != 0) {
    const std::size_t length = held_.length;
    // The stored length is the full one and may exceed both buffers: 1500 bytes held and max 1000
    // copies 1000 and returns 1500.
    std::memcpy(buffer, held_.bytes.data(), std::min({length, max, held_.bytes.size()}));
    if (sender) *sender = held_.sender;
    held_.length = 0;
    return length;
  }
  if (held_.bytes.empty()) held_.bytes.resize(kLargestDatagram);
  sockaddr_in from[2]{};
  iovec parts[2] = {{buffer, max}, {held_.bytes.data(), held_.bytes.size()}};
  mmsghdr messages[2]{};
  for (int i = 0; i < 2; ++i) {
    messages[i].msg_hdr.msg_name = &from[i];
    messages[i].msg_hdr.msg_namelen = sizeof from[i];
    messages[i].msg_hdr.msg_iov = &parts[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  for (;;) {
    // MSG_TRUNC reports each datagram's real length, so an oversized one can be told apart.
    const int got = ::recvmmsg(fd_, messages, 2, MSG_TRUNC | MSG_DONTWAIT, nullptr);
    if (got > 0) {
      if (sender) {
        sender->address = from[0].sin_addr.s_addr;
        sender->port = ntohs(from[0].sin_port);
      }
      if (got == 2) {
        held_.length = messages[1].msg_len;
        held_.sender.address = from[1].sin_addr.s_addr;
        held_.sender.port = ntohs(from[1].sin_port);
      } else if (none_behind) {
        *none_behind = true;
      }
      return messages[0].msg_len;
    }
    if (got == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (none_behind) *none_behind = true;
      return 0;
    }
    // Errors queued by ICMP for earlier sends say nothing about the next datagram.
    if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH) return 0;
    throw UdpError(std::string("UDP receive failed: ") + std::strerror(errno));
  }
}

}  // namespace velmax
