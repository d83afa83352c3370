// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/udp_transport.h"

#include <climits>

#include "link/engine_commands.h"

namespace velmax {

namespace {

// Sends frames to the address and port given as text in the inputs, which Send parses afresh for
// every frame. Send ends the wait for a broadcast's answers; AwaitEveryInstrument starts it and
// stores the port that Broadcast then uses, so it has to be called first. Receive marks whether a
// datagram's sender counts as the instrument.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

UdpTransport::UdpTransport(UdpClient& udp, const EngineInputs& inputs)
    : udp_(udp), inputs_(inputs) {}

std::int32_t UdpTransport::ParsePortText(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  bool negative = false;
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
    negative = text[begin] == '-';
    ++begin;
  }
  const auto invalid = [&text] {
    return LinkAddressError(LinkAddressError::Box::kPort, text,
                            "'" + text + "' is not a valid port number");
  };
  // Catches an empty text, one of blanks alone and a lone sign.
  if (begin == end) throw invalid();
  long long value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') throw invalid();
    value = value * 10 + (c - '0');
    // Tested at every digit, so value cannot overflow however long the text is. INT_MAX + 1 passes
    // because -2147483648 needs it before the sign is applied; without a minus, 2147483648 is
    // refused after the loop.
    if (value > static_cast<long long>(INT_MAX) + 1) throw invalid();
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) throw invalid();
  return static_cast<std::int32_t>(value);
}

std::int32_t UdpTransport::PortOrThrow() const { return ParsePortText(inputs_.InstrumentPort()); }

std::uint32_t UdpTransport::AddressOrThrow() const {
  const std::string text = inputs_.InstrumentAddress();
  std::uint32_t address = 0;
  if (!UdpClient::ParseIPv4(text, &address)) {
    throw LinkAddressError(LinkAddressError::Box::kAddress, text,
                           "'" + text + "' is not a valid IPv4 address");
  }
  return address;
}

void UdpTransport::CheckDestination() const {
  // With both texts unusable, the port is the one reported.
  PortOrThrow();
  AddressOrThrow();
}

void UdpTransport::Send(const std::uint8_t* bytes, std::size_t n) {
  // Both texts are parsed before anything is stored, so an exception leaves the port and the
  // broadcast wait unchanged.
  const std::int32_t port = PortOrThrow();
  const std::uint32_t address = AddressOrThrow();
  port_.store(port);
  broadcast_outstanding_.store(false);
  // A datagram the system refuses is lost like one lost on the way: the engine times out.
  udp_.SendTo(address, static_cast<std::uint16_t>(port & 0xFFFF), bytes, n);
}

void UdpTransport::AwaitEveryInstrument() {
  port_.store(PortOrThrow());
  broadcast_outstanding_.store(true);
}

void UdpTransport::Broadcast(const std::string& address_text, const std::uint8_t* bytes,
                             std::size_t n) {
  std::uint32_t address = 0;
  if (!UdpClient::ParseIPv4(address_text, &address)) {
    throw LinkAddressError(LinkAddressError::Box::kBroadcast, address_text,
                           "'" + address_text + "' is not a valid broadcast address");
  }
  udp_.Broadcast(address, static_cast<std::uint16_t>(port_.load() & 0xFFFF), bytes, n);
}

bool UdpTransport::FromInstrument(const UdpEndpoint& sender) const {
  if (broadcast_outstanding_.load()) return true;
  std::uint32_t address = 0;
  // Only the address is compared, so the instrument may answer from another port. An address text
  // that does not parse matches no sender.
  return UdpClient::ParseIPv4(inputs_.InstrumentAddress(), &address) && address == sender.address;
}

Received UdpTransport::Receive(std::uint8_t* buffer, std::size_t max) {
  UdpEndpoint sender;
  Received got;
  got.length = udp_.Receive(buffer, max, &sender, &got.took_all);
  // With nothing received there is no sender to judge, and from_instrument keeps its default of
  // true.
  if (got.length > 0) got.from_instrument = FromInstrument(sender);
  return got;
}

}  // namespace velmax
