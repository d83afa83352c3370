// SPDX-License-Identifier: GPL-3.0-or-later
// Faults aimed at chosen requests: a function code, a first register, the Nth request of
// those, or every request. Each names what happens to the reply: it comes late, twice, with a
// wrong byte count, behind a stray byte, as an exception with a chosen code, or not at all.
// Written on the command line as KIND[:VALUE][@TARGET[,TARGET...]], for example
// "late:1500@fn=06", "double@reg=0x2000,nth=3", "exception:4@nth=2", "stray@fn=03".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace norvane {

enum class AimedFaultKind { kLate, kDouble, kByteCount, kStray, kException, kDrop };

struct AimedFault {
  AimedFaultKind kind = AimedFaultKind::kLate;
  std::uint32_t value = 0;  // late: ms; stray: the byte; exception: the code
  int function = -1;        // -1: any function
  int first_register = -1;  // -1: any register (03H, 06H, 0FH and 10H carry one)
  std::uint32_t nth = 0;    // 0: every matching request; n: only the nth of them (from 1)
};

// Parses one fault of the command line; false with a message in *error.
bool ParseAimedFault(const std::string& text, AimedFault* fault, std::string* error);

// What the aimed faults make of one request's reply.
struct AimedDecision {
  bool drop = false;
  bool twice = false;
  bool wrong_count = false;
  int stray = -1;      // a byte sent before the reply, -1: none
  int exception = -1;  // the exception code to answer with instead, -1: none
  std::uint32_t late_ms = 0;
};

class AimedFaults {
 public:
  AimedFaults() = default;
  explicit AimedFaults(std::vector<AimedFault> faults) : faults_(std::move(faults)) {
    seen_.assign(faults_.size(), 0);
  }

  // Counts one request (a frame, or a datagram with a MAC in front) and decides its fate.
  AimedDecision Decide(const std::uint8_t* request, std::size_t n);
  // Applies the decision to the bytes of the reply: the exception in place of the answer
  // (nothing is applied to the instrument then), the wrong byte count, the stray byte.
  static std::vector<std::uint8_t> Shape(const AimedDecision& decision, const std::uint8_t* request,
                                         std::size_t n, std::vector<std::uint8_t> reply);
  bool Empty() const { return faults_.empty(); }

 private:
  std::vector<AimedFault> faults_;
  std::vector<std::uint32_t> seen_;  // matching requests so far, one count per fault
};

// Where the Modbus frame of a request or reply starts: 6 behind a MAC, else 0.
std::size_t FrameOffset(const std::uint8_t* bytes, std::size_t n);

}  // namespace norvane
