// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link_session.h"

#include <time.h>

#include "link/link_parts.h"

namespace velmax {

std::uint32_t SystemClock::NowMs() const {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

struct LinkSession::Impl : LinkParts {
  using LinkParts::LinkParts;
};

LinkSession::LinkSession(EngineInputs& inputs, EngineOutputs& outputs, ReplyView& view,
                         const Clock& clock, LinkSettings settings)
    : impl_(std::make_unique<Impl>(inputs, outputs, view, clock, settings.broadcast_address)) {}

LinkSession::~LinkSession() = default;

void LinkSession::Start() { impl_->thread.Start(); }
void LinkSession::Stop() { impl_->thread.Stop(); }
EngineCommands& LinkSession::Commands() { return impl_->engine; }
SerialDevice& LinkSession::Serial() { return impl_->serial; }
EngineThread& LinkSession::Thread() { return impl_->thread; }
void LinkSession::SetBroadcastAddress(const std::string& address) {
  impl_->link.SetBroadcastAddress(address);
}
std::string LinkSession::BroadcastAddress() const { return impl_->link.BroadcastAddress(); }
void LinkSession::ForgetDevices() { impl_->parser.ForgetDevices(); }
ExchangeInFlight& LinkSession::InFlight() { return impl_->in_flight; }
void LinkSession::Wake() { impl_->thread.Wake(); }

}  // namespace velmax
