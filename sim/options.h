// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of norvane-sim.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/aimed_faults.h"
#include "sim/fault_plan.h"
#include "sim/instrument.h"
#include "sim/wire_pacer.h"

namespace norvane {

struct SimOptions {
  std::array<std::uint8_t, 4> udp_address{127, 0, 0, 1};
  std::uint16_t udp_port = 30010;  // 0: an ephemeral port, printed at start
  std::string pty_path;            // empty: no serial link
  std::uint16_t print_port = 777;
  std::array<std::uint8_t, 6> mac{0x02, 0x4E, 0x56, 0x00, 0x00, 0x01};
  std::uint16_t hardware_version = 0x0100;
  std::uint16_t software_version = 0x0105;
  // Off the pty after a finished upgrade (for unplug_for_ms), back as the next instrument.
  bool unplug_after_upgrade = false;
  // The identity of the instrument that comes back; by default the MAC with its last byte
  // plus one and the same software version.
  std::array<std::uint8_t, 6> next_mac{};
  bool next_mac_given = false;
  std::uint16_t next_software_version = 0;
  bool next_software_given = false;
  AckShape ack = AckShape::kShort;  // --ack
  FaultSettings faults;
  WireSettings wire;                  // --rate for both links; --piece and --gap on the pty
  std::vector<AimedFault> aimed;      // --fault, in the order given
  std::uint64_t unplug_after_ms = 0;  // 0: the pty stays plugged
  std::uint64_t unplug_for_ms = 2000;
  std::string image_out;
  std::string state_path;  // empty: calibration and network settings start afresh each run
  CircuitUnderTest dut;    // --dut
  bool verbose = false;
  bool help = false;
  bool version = false;  // --version: print the version and exit
};

// Parses argv[1..]; on failure returns false with a message in *error.
bool ParseOptions(const std::vector<std::string>& args, SimOptions* options, std::string* error);

extern const char kUsage[];

}  // namespace norvane
