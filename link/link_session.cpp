// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link_session.h"

#include <time.h>

#include "link/comm_engine.h"
#include "link/device_link.h"
#include "link/engine_thread.h"
#include "link/reply_parser.h"
#include "link/rx_buffer.h"
#include "link/udp_client.h"

namespace velmax {

std::uint32_t SystemClock::NowMs() const {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

// Members are declared in the order they depend on each other; they are destroyed in reverse,
// so after the thread has stopped the serial port closes before the socket.
struct LinkSession::Impl {
  Impl(EngineInputs& inputs, EngineOutputs& outputs, UiThread& ui, ReplyView& view,
       const Clock& clock, const LinkSettings& settings)
      : link(serial, udp, inputs, outputs, ui, rx, settings.broadcast_address),
        builder(link),
        parser(builder, state, view, rx),
        engine(builder, inputs, outputs, clock, link, state),
        thread(link) {
    link.SetClock(&clock);
    link.SetWaiter(&thread);
    link.SetCycleWork([this](bool flush) { parser.ParseReceived(flush); },
                      [this] {
                        engine.CommTask();
                        return engine.WaitMs();
                      });
  }
  ~Impl() {
    thread.Stop();
    link.SetWaiter(nullptr);
    serial.SetActive(false);
  }

  UdpClient udp;
  SerialDevice serial;
  RxBuffer rx;
  DeviceLink link;
  RequestBuilder builder;
  DeviceState state;
  ReplyParser parser;
  CommEngine engine;
  EngineThread thread;
};

LinkSession::LinkSession(EngineInputs& inputs, EngineOutputs& outputs, UiThread& ui,
                         ReplyView& view, const Clock& clock, LinkSettings settings)
    : impl_(std::make_unique<Impl>(inputs, outputs, ui, view, clock, settings)) {}

LinkSession::~LinkSession() = default;

void LinkSession::Start() { impl_->thread.Start(); }
void LinkSession::Stop() { impl_->thread.Stop(); }
EngineCommands& LinkSession::Commands() { return impl_->engine; }
SerialDevice& LinkSession::Serial() { return impl_->serial; }
DeviceState& LinkSession::State() { return impl_->state; }
EngineThread& LinkSession::Thread() { return impl_->thread; }
void LinkSession::SetBroadcastAddress(const std::string& address) {
  impl_->link.SetBroadcastAddress(address);
}
std::string LinkSession::BroadcastAddress() const { return impl_->link.BroadcastAddress(); }
void LinkSession::ForgetDevices() { impl_->parser.ForgetDevices(); }
RequestBuilder& LinkSession::Builder() { return impl_->builder; }
void LinkSession::Wake() { impl_->thread.Wake(); }

}  // namespace velmax
