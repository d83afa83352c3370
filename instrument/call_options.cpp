// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/call_options.h"

#include <cerrno>
#include <cstdlib>

#include "core/register_map.h"
#include "link/udp_client.h"

namespace velmax::instrument {
namespace {

// "ADDR" or "ADDR:PORT".
void ReadUdp(const std::string& text, LinkTarget* target) {
  const std::size_t colon = text.rfind(':');
  const std::string address = colon == std::string::npos ? text : text.substr(0, colon);
  std::uint32_t parsed = 0;
  if (!UdpClient::ParseIPv4(address, &parsed)) {
    throw UsageError("--udp: '" + address + "' is not a valid IPv4 address");
  }
  target->address = address;
  target->port = std::to_string(reg::kDefaultUdpPort);
  if (colon != std::string::npos) {
    const std::string port = text.substr(colon + 1);
    target->port = std::to_string(ReadInteger("--udp port", port, 1, 65535));
  }
}

}  // namespace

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
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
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
