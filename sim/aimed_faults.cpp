// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/aimed_faults.h"

#include <cerrno>
#include <cstdlib>

#include "sim/registers.h"
#include "sim/wire_format.h"

namespace norvane {

namespace {

// Turns command-line text into faults, works out which of them hit a request, and rewrites the
// reply bytes to suit. ParseAimedFault fills one fault, Decide merges the hits into one decision,
// and Shape applies its exception, byte count and stray byte. Delay, doubling and dropping are
// only reported, for the caller to carry out. Decide advances the per-fault counts, so call it
// once per request.
constexpr std::uint32_t kDefaultLateMs = 1500;  // beyond the host's 1000 ms write limit
constexpr std::uint32_t kDefaultStray = 0xFF;
constexpr std::uint32_t kDefaultException = 0x04;  // slave device failure
constexpr std::size_t kMacLength = 6;

// Base 0 lets the prefix choose: 0x10 is 16, 10 is ten and 010 is octal 8. The first-character
// test is needed because strtoul accepts a minus sign and wraps the value, and an empty string
// would pass as 0.
bool ParseNumber(const std::string& text, std::uint32_t max, std::uint32_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);  // 0x.. is hexadecimal
  if (errno != 0 || *end != '\0' || value > max) return false;
  *out = static_cast<std::uint32_t>(value);
  return true;
}

bool HasRegister(std::uint8_t function) {
  return function == regs::kFnReadHolding || function == regs::kFnWriteSingle ||
         function == regs::kFnWriteCoils || function == regs::kFnWriteMultiple;
}

}  // namespace

// Ten bytes are a MAC plus the shortest frame: address, function and two CRC bytes. Anything
// shorter, or starting with the slave address, counts as a bare frame.
std::size_t FrameOffset(const std::uint8_t* bytes, std::size_t n) {
  return n >= kMacLength + 4 && bytes[0] != regs::kSlaveAddress ? kMacLength : 0;
}

// Works on a local copy, so *fault stays untouched on failure.
bool ParseAimedFault(const std::string& text, AimedFault* fault, std::string* error) {
  AimedFault parsed;
  const std::size_t at = text.find('@');
  const std::string head = text.substr(0, at);
  const std::size_t colon = head.find(':');
  const std::string kind = head.substr(0, colon);
  const bool has_value = colon != std::string::npos;
  std::uint32_t value = 0;
  if (has_value && !ParseNumber(head.substr(colon + 1), 600000, &value)) {
    *error = "bad fault value: " + text;
    return false;
  }
  if (kind == "late") {
    parsed.kind = AimedFaultKind::kLate;
    parsed.value = has_value ? value : kDefaultLateMs;
  } else if (kind == "double") {
    parsed.kind = AimedFaultKind::kDouble;
  } else if (kind == "bytecount") {
    parsed.kind = AimedFaultKind::kByteCount;
  } else if (kind == "stray") {
    parsed.kind = AimedFaultKind::kStray;
    parsed.value = has_value ? value : kDefaultStray;
  } else if (kind == "exception") {
    parsed.kind = AimedFaultKind::kException;
    parsed.value = has_value ? value : kDefaultException;
  } else if (kind == "drop") {
    parsed.kind = AimedFaultKind::kDrop;
  } else {
    *error = "unknown fault: " + text;
    return false;
  }
  // Shape casts these two values to a byte, where 0x104 would silently become 0x04.
  if ((parsed.kind == AimedFaultKind::kStray || parsed.kind == AimedFaultKind::kException) &&
      parsed.value > 0xFF) {
    *error = "fault value is not a byte: " + text;
    return false;
  }
  std::string targets = at == std::string::npos ? std::string() : text.substr(at + 1);
  // Takes one target off the front each turn; a repeated name overwrites the earlier one. An empty
  // target before a comma is an error, while a trailing comma just ends the loop.
  while (!targets.empty()) {
    const std::size_t comma = targets.find(',');
    const std::string target = targets.substr(0, comma);
    targets = comma == std::string::npos ? std::string() : targets.substr(comma + 1);
    const std::size_t equals = target.find('=');
    const std::string name = target.substr(0, equals);
    std::uint32_t number = 0;
    const std::string number_text =
        equals == std::string::npos ? std::string() : target.substr(equals + 1);
    bool ok = false;
    if (name == "fn") {
      // Function codes are written in hexadecimal, with or without 0x.
      const std::string hex = number_text.rfind("0x", 0) == 0 ? number_text : "0x" + number_text;
      // ParseNumber would read a bare 10 as decimal ten, not 10H.
      ok = ParseNumber(hex, 0xFF, &number);
      parsed.function = static_cast<int>(number);
    } else if (name == "reg") {
      ok = ParseNumber(number_text, 0xFFFF, &number);
      parsed.first_register = static_cast<int>(number);
    } else if (name == "nth") {
      ok = ParseNumber(number_text, 0xFFFFFFFFu, &number) && number > 0;
      parsed.nth = number;
    }
    if (!ok) {
      *error = "bad fault target: " + target;
      return false;
    }
  }
  *fault = parsed;
  return true;
}

AimedDecision AimedFaults::Decide(const std::uint8_t* request, std::size_t n) {
  AimedDecision decision;
  const std::size_t at = FrameOffset(request, n);
  if (n < at + 2) return decision;
  const std::uint8_t function = request[at + 1];
  // With -1 here, a fault that names a register cannot match a request that carries none or is cut
  // short.
  const int first = HasRegister(function) && n >= at + 4 ? Be16(request + at + 2) : -1;
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const AimedFault& fault = faults_[i];
    if (fault.function >= 0 && fault.function != function) continue;
    if (fault.first_register >= 0 && fault.first_register != first) continue;
    // Counted after the filters but before the nth test: for fn=06,nth=2 the requests 06, 03, 06
    // hit on the third.
    ++seen_[i];
    if (fault.nth != 0 && fault.nth != seen_[i]) continue;
    switch (fault.kind) {
      case AimedFaultKind::kLate:
        // Delays of several faults add up, while a later stray byte or exception code replaces an
        // earlier one.
        decision.late_ms += fault.value;
        break;
      case AimedFaultKind::kDouble:
        decision.twice = true;
        break;
      case AimedFaultKind::kByteCount:
        decision.wrong_count = true;
        break;
      case AimedFaultKind::kStray:
        decision.stray = static_cast<int>(fault.value);
        break;
      case AimedFaultKind::kException:
        decision.exception = static_cast<int>(fault.value);
        break;
      case AimedFaultKind::kDrop:
        decision.drop = true;
        break;
    }
  }
  return decision;
}

std::vector<std::uint8_t> AimedFaults::Shape(const AimedDecision& decision,
                                             const std::uint8_t* request, std::size_t n,
                                             std::vector<std::uint8_t> reply) {
  const std::size_t at = FrameOffset(request, n);
  if (decision.exception >= 0 && n >= at + 2) {
    reply.assign(request, request + at);  // the MAC, when the request had one
    reply.push_back(regs::kSlaveAddress);
    // The top bit marks an exception: 06H becomes 86H. It also keeps the byte-count step below off
    // this reply, since 83H is not 03H.
    reply.push_back(static_cast<std::uint8_t>(request[at + 1] | 0x80));
    reply.push_back(static_cast<std::uint8_t>(decision.exception));
    reply.resize(reply.size() + 2);
    AppendCrc16(reply.data(), at, at + 3);
  }
  // Only a 03H reply carries a byte count: two more than the data it holds, CRC made good.
  if (decision.wrong_count && reply.size() >= at + 5 && reply[at + 1] == regs::kFnReadHolding) {
    reply[at + 2] = static_cast<std::uint8_t>(reply[at + 2] + 2);
    AppendCrc16(reply.data(), at, reply.size() - 2);
  }
  // Must come last, because the insertion shifts the reply and `at` would no longer fit. The stray
  // byte lands ahead of any MAC and outside the CRC; an empty reply stays empty.
  if (decision.stray >= 0 && !reply.empty()) {
    reply.insert(reply.begin(), static_cast<std::uint8_t>(decision.stray));
  }
  return reply;
}

}  // namespace norvane
