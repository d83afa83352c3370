// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/options.h"

#include <cerrno>
#include <cstdlib>

namespace norvane {

// Turns the command line into a SimOptions, one argument at a time. ParseOptions matches each
// name, hands its value to a small parser for that kind of text, and stops at the first one
// refused, with a message in *error. The parsers in the unnamed namespace return false on bad text
// and write their outputs only on success. Defaults that depend on other options are filled in
// after the loop, when the order of the arguments no longer matters.
const char kUsage[] =
    "usage: norvane-sim [--udp ADDR:PORT] [--pty PATH] [--print-port N]\n"
    "                   [--mac XX-XX-XX-XX-XX-XX] [--drop P] [--corrupt P] [--split P]\n"
    "                   [--delay MS] [--seed N] [--image-out FILE] [--state FILE] [-v]\n"
    "       norvane-sim --version | -V\n"
    "                   [--rate BYTES_PER_S] [--piece N] [--gap MS[-MS]] [--fault SPEC]...\n"
    "                   [--unplug-after S] [--unplug-for S] [--unplug-after-upgrade]\n"
    "                   [--hw-version HEX] [--sw-version HEX] [--next-mac MAC]\n"
    "                   [--next-sw-version HEX] [--ack short|header|echo]\n"
    "                   [--dut none|rc-lowpass:FC|rc-highpass:FC]\n"
    "  --udp ADDR:PORT   UDP address to serve (default 127.0.0.1:30010; port 0 picks one)\n"
    "  --pty PATH        also serve a pseudo-terminal, its slave linked at PATH\n"
    "  --print-port N    host port that Lua print() sends to (default 777; 0: none)\n"
    "  --mac MAC         the instrument's MAC (default 02-4E-56-00-00-01)\n"
    "  --ack SHAPE       acknowledge 0FH, 10H, 15H, 64H, 65H in the short form (default),\n"
    "                    as the request's header (15H) or by repeating the whole request\n"
    "  --drop P, --corrupt P, --split P   fault probabilities per reply, 0 to 1\n"
    "  --delay MS        delay every reply by MS milliseconds\n"
    "  --seed N          seed of the fault injection (default 1)\n"
    "  --image-out FILE  write each received firmware image to FILE\n"
    "  --state FILE      keep the calibration block and network settings in FILE\n"
    "  -v                print one line per exchange\n"
    "  --rate B          pace replies at B bytes/s (200000 for 2,000,000 bit/s), both links\n"
    "  --piece N         pty: write replies in pieces of N bytes (64: a USB packet)\n"
    "  --gap MS[-MS]     pty: pause between pieces, fixed or drawn from the range\n"
    "  --fault SPEC      KIND[:VALUE][@fn=HH,reg=N,nth=N]; KIND: late[:MS] double bytecount\n"
    "                    stray[:BYTE] exception[:CODE] drop; may be given several times\n"
    "  --unplug-after S  pty: unplug S seconds after start (decimals allowed)\n"
    "  --unplug-for S    pty: come back at the same path after S seconds (default 2)\n"
    "  --unplug-after-upgrade   pty: unplug after a finished upgrade (at its reset, or\n"
    "                    300 ms after the end of the transfer) and come back as the\n"
    "                    next instrument\n"
    "  --hw-version HEX, --sw-version HEX   versions of the identity (default 0100, 0105)\n"
    "  --next-mac MAC, --next-sw-version HEX   identity of that next instrument (default:\n"
    "                    the MAC with its last byte plus one, the same software version)\n"
    "  --dut CIRCUIT     what CH2 sees: the test signal (none, default), or the DAC output\n"
    "                    through a first-order RC low-pass or high-pass of corner FC Hz\n"
    "SIGUSR1 unplugs the pty at once, for --unplug-for seconds.\n";

namespace {

// Reads a whole decimal number from 0 to max. Text left over after the digits refuses it, so 12x
// fails instead of giving 12.
bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long* out) {
  // strtoull accepts a minus sign and wraps the result, so -1 would come out as the largest value;
  // signs are refused before it sees them.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  // An overflowing number comes back as the largest value, which --seed permits, so only errno
  // tells the two apart. It is cleared first because a successful call leaves an old error
  // standing.
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value > max) return false;
  *out = value;
  return true;
}

bool ParseProbability(const std::string& text, double* out) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The range is tested in negated form so that NaN, which strtod accepts and which fails both
  // comparisons, is refused too. Empty text needs its own test, because strtod then stops at the
  // terminator just as it does after a full number.
  if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0)) return false;
  *out = value;
  return true;
}

// Seconds with decimals, at most a day, as milliseconds.
bool ParseSeconds(const std::string& text, std::uint64_t* ms) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The cap of one day also keeps the product below at 86,400,000 or less. Adding a half there
  // rounds to the nearest millisecond: 1.5 gives 1500 and 0.0004 gives 0.
  if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 86400.0)) return false;
  *ms = static_cast<std::uint64_t>(value * 1000.0 + 0.5);
  return true;
}

// MS or MS-MS, as microseconds.
bool ParseGap(const std::string& text, std::uint32_t* min_us, std::uint32_t* max_us) {
  const std::size_t dash = text.find('-');
  unsigned long long low = 0;
  unsigned long long high = 0;
  // Without a dash substr takes the whole text, and low then serves for both ends: 5 gives 5000
  // and 5000, while 2-5 gives 2000 and 5000.
  if (!ParseUnsigned(text.substr(0, dash), 10000, &low)) return false;
  high = low;
  if (dash != std::string::npos && !ParseUnsigned(text.substr(dash + 1), 10000, &high)) {
    return false;
  }
  // A range written backwards, such as 5-2, is refused, so min_us never exceeds max_us.
  if (high < low) return false;
  *min_us = static_cast<std::uint32_t>(low * 1000);
  *max_us = static_cast<std::uint32_t>(high * 1000);
  return true;
}

// Splits dotted IPv4 text into four octets in written order. Short forms such as 127.1 fail for
// want of a dot.
bool ParseAddress(const std::string& text, std::array<std::uint8_t, 4>* out) {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    // The last octet runs to the end of the text, so a fifth part stays inside it and fails:
    // 1.2.3.4.5 leaves 4.5 for ParseUnsigned.
    const std::size_t dot = i < 3 ? text.find('.', at) : text.size();
    if (dot == std::string::npos) return false;
    unsigned long long octet = 0;
    if (!ParseUnsigned(text.substr(at, dot - at), 255, &octet)) return false;
    bytes[i] = static_cast<std::uint8_t>(octet);
    at = dot + 1;
  }
  *out = bytes;
  return true;
}

bool ParseVersion(const std::string& text, std::uint16_t* out) {
  // Four hexadecimal digits reach FFFF at most, so the cast to 16 bits below loses nothing.
  if (text.empty() || text.size() > 4) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 16);
  if (*end != '\0' || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  *out = static_cast<std::uint16_t>(value);
  return true;
}

// none, rc-lowpass:FC or rc-highpass:FC with FC in Hz (decimals allowed).
bool ParseCircuit(const std::string& text, CircuitUnderTest* out) {
  // Puts back the default structure, so none also undoes a circuit given earlier on the same
  // command line.
  if (text == "none") {
    *out = CircuitUnderTest{};
    return true;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = text.substr(0, colon);
  const std::string corner = text.substr(colon + 1);
  char* end = nullptr;
  const double hz = std::strtod(corner.c_str(), &end);
  // Checked before the kind is stored, so a bad corner leaves *out as it was. Zero is excluded and
  // 10 MHz is the highest corner taken.
  if (corner.empty() || *end != '\0' || !(hz > 0.0 && hz <= 10e6)) return false;
  if (kind == "rc-lowpass") {
    out->kind = CircuitUnderTest::Kind::kLowPass;
  } else if (kind == "rc-highpass") {
    out->kind = CircuitUnderTest::Kind::kHighPass;
  } else {
    return false;
  }
  out->corner_hz = hz;
  return true;
}

bool ParseMac(const std::string& text, std::array<std::uint8_t, 6>* out) {
  // Six pairs and five separators make 17 characters. This fixed length lets the loop index
  // without further bounds checks: pair i starts at 3 i with its separator just before it, so the
  // last pair sits at 15 and 16.
  if (text.size() != 17) return false;
  std::array<std::uint8_t, 6> bytes{};
  for (int i = 0; i < 6; ++i) {
    if (i > 0 && text[3 * i - 1] != '-' && text[3 * i - 1] != ':') return false;
    const std::string pair = text.substr(3 * i, 2);
    char* end = nullptr;
    const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
    // strtoul would skip a space or take a sign and still reach the end after one digit, so a pair
    // such as +5 has to be refused by its first character.
    if (*end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return false;
    bytes[i] = static_cast<std::uint8_t>(value);
  }
  *out = bytes;
  return true;
}

}  // namespace

// Settings are stored as they are read, so a repeated option replaces the earlier value, except
// --fault, which adds to a list. After a failure *options still holds what came before the bad
// argument.
bool ParseOptions(const std::vector<std::string>& args, SimOptions* options, std::string* error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "-v" || name == "--verbose") {
      options->verbose = true;
      continue;
    }
    if (name == "--unplug-after-upgrade") {
      options->unplug_after_upgrade = true;
      continue;
    }
    // Help only sets a flag and parsing goes on, so a bad option after it still fails the call.
    if (name == "-h" || name == "--help") {
      options->help = true;
      continue;
    }
    if (name == "-V" || name == "--version") {
      options->version = true;
      continue;
    }
    // What gets past this point must have a value. The name has not been matched yet, so an
    // unknown option in last place ends here too, which is why the message names both causes.
    if (i + 1 >= args.size()) {
      *error = "unknown option or missing value: " + name;
      return false;
    }
    // Steps over the value so that the loop does not read it as an option. Text beginning with a
    // dash is taken as a value as well.
    const std::string& value = args[++i];
    unsigned long long number = 0;
    bool ok = true;
    if (name == "--udp") {
      const std::size_t colon = value.rfind(':');
      ok = colon != std::string::npos &&
           ParseAddress(value.substr(0, colon), &options->udp_address) &&
           ParseUnsigned(value.substr(colon + 1), 65535, &number);
      options->udp_port = static_cast<std::uint16_t>(number);
    } else if (name == "--pty") {
      ok = !value.empty();
      options->pty_path = value;
    } else if (name == "--print-port") {
      ok = ParseUnsigned(value, 65535, &number);
      options->print_port = static_cast<std::uint16_t>(number);
    } else if (name == "--mac") {
      ok = ParseMac(value, &options->mac);
    } else if (name == "--drop") {
      ok = ParseProbability(value, &options->faults.drop);
    } else if (name == "--corrupt") {
      ok = ParseProbability(value, &options->faults.corrupt);
    } else if (name == "--split") {
      ok = ParseProbability(value, &options->faults.split);
    } else if (name == "--delay") {
      ok = ParseUnsigned(value, 60000, &number);
      options->faults.delay_ms = static_cast<std::uint32_t>(number);
    } else if (name == "--seed") {
      ok = ParseUnsigned(value, ~0ull, &number);
      options->faults.seed = number;
    } else if (name == "--rate") {
      ok = ParseUnsigned(value, 100000000, &number) && number > 0;
      options->wire.rate = static_cast<std::uint32_t>(number);
    } else if (name == "--piece") {
      ok = ParseUnsigned(value, 65536, &number) && number > 0;
      options->wire.piece = static_cast<std::size_t>(number);
    } else if (name == "--gap") {
      ok = ParseGap(value, &options->wire.gap_min_us, &options->wire.gap_max_us);
    } else if (name == "--fault") {
      AimedFault fault;
      // Returns directly, because the general message below would overwrite the one
      // ParseAimedFault is given error for.
      if (!ParseAimedFault(value, &fault, error)) return false;
      options->aimed.push_back(fault);
    } else if (name == "--unplug-after") {
      // Zero stands for a pty that stays plugged, so it cannot be asked for as a delay. The test
      // is on rounded milliseconds and therefore refuses 0.0004 as well.
      ok = ParseSeconds(value, &options->unplug_after_ms) && options->unplug_after_ms > 0;
    } else if (name == "--unplug-for") {
      ok = ParseSeconds(value, &options->unplug_for_ms);
    } else if (name == "--hw-version") {
      ok = ParseVersion(value, &options->hardware_version);
    } else if (name == "--sw-version") {
      ok = ParseVersion(value, &options->software_version);
    } else if (name == "--next-mac") {
      ok = ParseMac(value, &options->next_mac);
      // Any six bytes can be typed as a MAC, so no value could mark it as absent; the flag does.
      options->next_mac_given = true;
    } else if (name == "--next-sw-version") {
      ok = ParseVersion(value, &options->next_software_version);
      options->next_software_given = true;
    } else if (name == "--ack") {
      ok = value == "short" || value == "header" || value == "echo";
      // An unknown word falls through to kShort here, but ok is already false and the parse fails
      // below.
      options->ack = value == "echo"     ? AckShape::kEcho
                     : value == "header" ? AckShape::kHeader
                                         : AckShape::kShort;
    } else if (name == "--dut") {
      ok = ParseCircuit(value, &options->dut);
    } else if (name == "--image-out") {
      ok = !value.empty();
      options->image_out = value;
    } else if (name == "--state") {
      ok = !value.empty();
      options->state_path = value;
    } else {
      *error = "unknown option: " + name;
      return false;
    }
    if (!ok) {
      *error = "bad value for " + name + ": " + value;
      return false;
    }
  }
  // Done after the loop so that --mac counts wherever it stands on the command line.
  if (!options->next_mac_given) {
    options->next_mac = options->mac;
    // Only the last byte changes, modulo 256 and without a carry: 01 becomes 02, and FF becomes
    // 00.
    options->next_mac[5] = static_cast<std::uint8_t>(options->mac[5] + 1);
  }
  if (!options->next_software_given) options->next_software_version = options->software_version;
  return true;
}

}  // namespace norvane
