// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/broadcast_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace velmax {

std::vector<std::string> LocalBroadcastAddresses() {
  std::vector<std::string> addresses{kLimitedBroadcast};
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
    if (at->ifa_addr == nullptr || at->ifa_netmask == nullptr ||
        at->ifa_addr->sa_family != AF_INET || (at->ifa_flags & IFF_UP) == 0) {
      continue;
    }
    // Address with every host bit set; loopback reports no broadcast of its own.
    const auto* address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
    const auto* mask = reinterpret_cast<const sockaddr_in*>(at->ifa_netmask);
    in_addr broadcast{};
    broadcast.s_addr = address->sin_addr.s_addr | ~mask->sin_addr.s_addr;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &broadcast, text, sizeof text) == nullptr) continue;
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
      addresses.emplace_back(text);
    }
  }
  freeifaddrs(list);
  return addresses;
}

}  // namespace velmax
