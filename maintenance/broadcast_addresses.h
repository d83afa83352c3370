// SPDX-License-Identifier: GPL-3.0-or-later
// The broadcast addresses a search can go to: the limited broadcast 255.255.255.255 (which
// leaves by one interface only on a host with several) and the directed broadcast of each
// IPv4 interface, loopback included (127.255.255.255 reaches virtual instruments).
#pragma once

#include <string>
#include <vector>

namespace velmax {

constexpr char kLimitedBroadcast[] = "255.255.255.255";

// 255.255.255.255 first, then one address per interface in the system's order, without
// repeats.
std::vector<std::string> LocalBroadcastAddresses();

}  // namespace velmax
