// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/call_options.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

#include "core/register_map.h"
#include "link/udp_client.h"

namespace velmax::instrument {
namespace {

// The dotted IPv4 address of a host name, looked up once (the first IPv4 address the resolver
// gives), so that every request of the run goes to the same address.
std::string ResolvedAddress(const std::string& host) {
  // Limiting the lookup to AF_INET is what allows the result's address to be read as a sockaddr_in
  // below; an IPv6 entry would have another layout.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int failed = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (failed != 0 || found == nullptr) {
    throw UsageError("--udp: '" + host + "' is neither an IPv4 address nor a host name known (" +
                     ::gai_strerror(failed) + ")");
  }
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  ::freeaddrinfo(found);
  return text;
}

// "HOST" or "HOST:PORT"; HOST an IPv4 address or a host name.
void ReadUdp(const std::string& text, LinkTarget* target) {
  // The last colon splits host from port. Without one the default port holds; with one the port
  // must be there, as ReadInteger refuses the empty text that "HOST:" leaves.
  const std::size_t colon = text.rfind(':');
  const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
  std::uint32_t parsed = 0;
  if (host.empty()) throw UsageError("--udp: the address is empty");
  const std::string address = UdpClient::ParseIPv4(host, &parsed) ? host : ResolvedAddress(host);
  target->address = address;
  target->port = std::to_string(reg::kDefaultUdpPort);
  if (colon != std::string::npos) {
    const std::string port = text.substr(colon + 1);
    target->port = std::to_string(ReadInteger("--udp port", port, 1, 65535));
  }
}

}  // namespace

// Keeps an option that was not given (nullopt) apart from one given with an empty value, which
// ReadLinkTarget refuses with a message of its own.
std::optional<std::string> CallOptions::Value(const std::string& option) const {
  const auto found = options.find(option);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

LinkTarget ReadLinkTarget(const CallOptions& line) {
  const auto udp = line.Value("--udp");
  const auto serial = line.Value("--serial");
  if (udp && serial) throw UsageError("--udp and --serial: give one link, not both");
  if (!udp && !serial) throw UsageError("no link: give --udp ADDR[:PORT] or --serial PATH");
  LinkTarget target;
  // Exactly one of the two is set from here on, so the else branch can dereference `udp` without a
  // test.
  if (serial) {
    if (serial->empty()) throw UsageError("--serial: the path is empty");
    target.serial = true;
    target.serial_path = *serial;
  } else {
    ReadUdp(*udp, &target);
  }
  if (const auto broadcast = line.Value("--broadcast")) {
    std::uint32_t parsed = 0;
    if (!UdpClient::ParseIPv4(*broadcast, &parsed)) {
      throw UsageError("--broadcast: '" + *broadcast + "' is not a valid IPv4 address");
    }
    target.broadcast = *broadcast;
  }
  return target;
}

long long ReadInteger(const std::string& what, const std::string& text, long long minimum,
                      long long maximum) {
  // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The end must be the end of the whole string: "12x" stops at the x and is refused, not read as
  // 12. Overflow gets this message too, because the value strtoll then returns is only the nearest
  // limit.
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE) {
    throw UsageError(what + ": '" + text + "' is not an integer");
  }
  if (value < minimum || value > maximum) {
    throw UsageError(what + ": " + text + " is outside " + std::to_string(minimum) + " to " +
                     std::to_string(maximum));
  }
  return value;
}

}  // namespace velmax::instrument
