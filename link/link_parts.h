// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of one link put together: the serial port and the UDP socket with a transport
// for each, the receive buffer, the device link, the exchange in flight and the request
// builders, the host's mirror of the instrument, the reply parser, the command engine and the
// thread that runs them. The program's session starts the thread; the command line never does
// and runs the cycle on its own thread, waiting through the same poll().
#pragma once

#include <string>

#include "link/comm_engine.h"
#include "link/device_link.h"
#include "link/device_state.h"
#include "link/engine_thread.h"
#include "link/exchange_in_flight.h"
#include "link/reply_parser.h"
#include "link/request_builder.h"
#include "link/rx_buffer.h"
#include "link/serial_device.h"
#include "link/serial_transport.h"
#include "link/udp_client.h"
#include "link/udp_transport.h"

namespace velmax {

// Members are declared in the order they depend on each other; they are destroyed in reverse,
// so after the thread has stopped the serial port closes before the socket.
struct LinkParts {
  LinkParts(EngineInputs& inputs, EngineOutputs& outputs, ReplyView& view, const Clock& clock,
            const std::string& broadcast_address)
      : serial_link(serial, outputs),
        udp_link(udp, inputs),
        link(serial_link, udp_link, inputs, outputs, rx, broadcast_address),
        builder(link, in_flight),
        parser(in_flight, state, view, rx),
        engine(builder, in_flight, inputs, outputs, clock, link, state),
        thread(link) {
    link.SetClock(&clock);
    link.SetWaiter(&thread);
    link.SetCycleWork([this](bool flush) { parser.ParseReceived(flush); },
                      [this] {
                        engine.CommTask();
                        return engine.WaitMs();
                      });
  }
  ~LinkParts() {
    thread.Stop();
    link.SetWaiter(nullptr);
    serial.SetActive(false);
  }
  LinkParts(const LinkParts&) = delete;
  LinkParts& operator=(const LinkParts&) = delete;

  UdpClient udp;
  SerialDevice serial;
  SerialTransport serial_link;
  UdpTransport udp_link;
  RxBuffer rx;
  DeviceLink link;
  ExchangeInFlight in_flight;
  RequestBuilder builder;
  DeviceState state;
  ReplyParser parser;
  CommEngine engine;
  EngineThread thread;
};

}  // namespace velmax
