// SPDX-License-Identifier: GPL-3.0-or-later
// The transport of norvane-sim: loopback UDP (one frame per datagram, a second socket for the
// loopback broadcast), the pseudo-terminal, signals, and the replies on their way out. One
// thread: ppoll() over the descriptors, with the next due reply, wire piece, framer gap or
// unplug event as its timeout.
//
// A reply is first held until its due time (the fault plan's delay, a late reply); then it is
// put on its wire, where the pacer cuts it into the pieces a USB serial port would deliver and
// gives each piece the time it is written. Lua work that a request queued runs after the last
// piece of its acknowledgement went out.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sim/aimed_faults.h"
#include "sim/fault_plan.h"
#include "sim/instrument.h"
#include "sim/options.h"
#include "sim/pty_port.h"
#include "sim/request_framer.h"
#include "sim/wire_pacer.h"

namespace norvane {

class UdpPrintSink;
class FileImageSink;
class StateFileKeeper;

class Server {
 public:
  Server(const SimOptions& options, const SimClock& clock);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool Open(std::string* error);
  // Serves until SIGINT or SIGTERM; the exit status.
  int Run();

  // Takes the pty away as a pulled USB cable does: the host's open port hangs up, the path
  // disappears and replies in flight are lost. After `down_ms` a new pair (a new /dev/pts
  // number, as a re-enumerated device gets a new ttyACM number) appears behind the same path.
  // The instrument keeps its state. Harmless without a pty or while unplugged.
  void UnplugPty(std::uint64_t down_ms);
  bool PtyPlugged() const { return pty_ && pty_->IsOpen(); }

  Instrument& Core() { return *instrument_; }

  struct Outgoing {
    std::uint64_t due_us;
    bool to_pty;
    sockaddr_in to;
    std::vector<std::uint8_t> bytes;
    bool run_work_after;  // Lua queued by the request runs once these bytes are out
  };

 private:
  void ServeDatagram(int fd);
  void ServePty();
  void Serve(const std::uint8_t* request, std::size_t n, bool from_pty, const sockaddr_in& from);
  void Queue(Outgoing reply);
  void Release(std::uint64_t now_us);
  void Flush(std::uint64_t now_us);
  void RunWork(bool from_pty, const sockaddr_in& from);
  void Replug();
  // After a finished upgrade (see InstrumentConfig::replug_after_upgrade).
  void UnplugAfterUpgrade();
  // Microseconds until the next thing to do, -1 when nothing is scheduled.
  std::int64_t NextWakeUs(std::uint64_t now_us) const;
  void Describe(const std::uint8_t* request, std::size_t n, const char* via,
                const std::vector<std::uint8_t>& reply) const;

  SimOptions options_;
  const SimClock& clock_;
  int udp_fd_ = -1;
  int broadcast_fd_ = -1;
  int signal_fd_ = -1;
  int lua_stop_fd_ = -1;  // SIGINT and SIGTERM only: ends a Lua run, read only by Run()
  std::unique_ptr<PtyPort> pty_;
  std::unique_ptr<UdpPrintSink> print_;
  std::unique_ptr<FileImageSink> image_;
  std::unique_ptr<Instrument> instrument_;
  std::unique_ptr<FaultPlan> faults_;
  std::unique_ptr<StateFileKeeper> state_;
  AimedFaults aimed_;
  WirePacer pty_wire_;
  WirePacer udp_wire_;
  RequestFramer framer_;
  std::deque<Outgoing> replies_;  // held until due, ordered by due time
  std::deque<Outgoing> sends_;    // pieces on their wires, ordered by due time
  std::vector<std::uint8_t> datagram_ = std::vector<std::uint8_t>(65536);
  sockaddr_in bound_{};
  std::uint64_t unplug_at_us_ = 0;  // 0: no unplug scheduled
  std::uint64_t unplug_for_ms_ = 0;
  std::uint64_t replug_at_us_ = 0;  // 0: plugged
  bool next_instrument_on_replug_ = false;
  sockaddr_in work_requester_{};
};

}  // namespace norvane
