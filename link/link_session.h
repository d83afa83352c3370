// SPDX-License-Identifier: GPL-3.0-or-later
// Everything of the device link behind one object, owned by TFormTcp: the serial device, the
// UDP client, their transports, the request builders and the exchange in flight, the command
// engine, the reply parser with the engine's DeviceState, and the engine thread that runs
// EngineCycle. Replies are decoded on the engine thread; the UI gets what it shows through
// EngineOutputs and ReplyView, and captures through EngineCommands::TakeCapture. The
// shutdown order: stop the thread, close the port, close the socket.
#pragma once

#include <memory>
#include <string>

#include "link/engine_commands.h"
#include "link/engine_io.h"
#include "link/reply_view.h"
#include "link/request_builder.h"
#include "link/serial_device.h"

namespace velmax {

struct LinkSettings {
  std::string broadcast_address = "255.255.255.255";  // tests use 127.255.255.255
};

class LinkSession {
 public:
  LinkSession(EngineInputs& inputs, EngineOutputs& outputs, ReplyView& view, const Clock& clock,
              LinkSettings settings = {});
  ~LinkSession();  // stops the engine thread
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  void Start();  // starts the engine thread (Thread1)
  void Stop();   // ends it; safe to call twice

  EngineCommands& Commands();
  SerialDevice& Serial();
  class EngineThread& Thread();
  // The address of the search and network-settings broadcasts (LinkSettings at first).
  void SetBroadcastAddress(const std::string& address);
  // The instruments found are forgotten (DeviceCount 0) before the next search reply.
  void ForgetDevices();
  std::string BroadcastAddress() const;
  // The exchange in flight: whether the last request was answered.
  ExchangeInFlight& InFlight();
  // Wakes the engine thread at once (a post or a control change).
  void Wake();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmax
