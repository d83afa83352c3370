// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>

#include "core/atomic_file.h"
#include "sim/registers.h"
#include "sim/state_file.h"
#include "sim/wire_format.h"

namespace norvane {

namespace {

// A host that stops reading must not stall the instrument: after this the rest of a piece is
// lost, as on a cable that was pulled.
constexpr int kPtyWriteLimitMs = 200;

std::uint64_t NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

std::string AddressText(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

// Only the broadcast socket shares its address: a second instrument on the same unicast
// address and port must fail to start rather than take half of the datagrams.
int BoundUdpSocket(std::uint32_t address_be, std::uint16_t port, bool shared, std::string* error) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  const int on = 1;
  if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address_be;
  a.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    *error = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

// Inserts keeping the queue ordered by due time; equal times keep their order.
void InsertByDue(std::deque<Server::Outgoing>* queue, Server::Outgoing item) {
  auto at = std::upper_bound(
      queue->begin(), queue->end(), item.due_us,
      [](std::uint64_t due, const Server::Outgoing& other) { return due < other.due_us; });
  queue->insert(at, std::move(item));
}

}  // namespace

// Print lines go to the host that sent the Lua text, on the print port, one datagram each.
class UdpPrintSink : public PrintSink {
 public:
  UdpPrintSink(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  void SetRequester(const sockaddr_in& host) { host_ = host; }
  void Print(const std::string& bytes) override {
    if (port_ == 0 || fd_ < 0) return;
    sockaddr_in to = host_;
    to.sin_port = htons(port_);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

 private:
  int fd_;
  std::uint16_t port_;
  sockaddr_in host_{};
};

// Writes the image beside its target first, then renames it, so a reader never sees half
// (a device or pipe given as the target is written into instead).
class FileImageSink : public ImageSink {
 public:
  explicit FileImageSink(std::string path) : path_(std::move(path)) {}
  void ImageReceived(const std::vector<std::uint8_t>& image) override {
    std::cout << "norvane-sim: firmware image of " << image.size() << " bytes received"
              << std::endl;
    if (path_.empty()) return;
    const std::string failed = velmax::WriteFileAtomically(
        path_, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    if (!failed.empty())
      std::cerr << "norvane-sim: cannot write " << path_ << ": " << failed << std::endl;
  }

 private:
  std::string path_;
};

// The --state file: read at start (a missing file is a first start), written beside itself
// and renamed over after every write that may have changed it.
class StateFileKeeper {
 public:
  explicit StateFileKeeper(std::string path) : path_(std::move(path)) {}

  bool Restore(Instrument* instrument, std::string* error) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return true;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PersistentState state;
    std::string why;
    if (!ParseState(text, &state, &why)) {
      *error = "state file " + path_ + ": " + why;
      return false;
    }
    instrument->RestorePersistent(state);
    saved_revision_ = instrument->PersistentRevision();
    std::cout << "norvane-sim: state restored from " << path_ << std::endl;
    return true;
  }

  void SaveIfChanged(const Instrument& instrument) {
    if (instrument.PersistentRevision() == saved_revision_) return;
    saved_revision_ = instrument.PersistentRevision();
    const std::string failed =
        velmax::WriteFileAtomically(path_, FormatState(instrument.Persistent()));
    if (!failed.empty())
      std::cerr << "norvane-sim: cannot write " << path_ << ": " << failed << std::endl;
  }

 private:
  std::string path_;
  std::uint64_t saved_revision_ = 0;
};

Server::Server(const SimOptions& options, const SimClock& clock)
    : options_(options),
      clock_(clock),
      aimed_(options.aimed),
      pty_wire_(options.wire, options.faults.seed),
      // A datagram arrives whole: only the rate applies to UDP.
      udp_wire_(WireSettings{options.wire.rate, 0xFFFFFFFFu, 0, 0}, options.faults.seed) {}

Server::~Server() {
  for (int fd : {udp_fd_, broadcast_fd_, signal_fd_, lua_stop_fd_}) {
    if (fd >= 0) close(fd);
  }
}

bool Server::Open(std::string* error) {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGUSR1);  // pulls the pty's cable for --unplug-for
  sigaddset(&stop_signals, SIGUSR2);  // plugs it back in at once
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
  signal_fd_ = signalfd(-1, &stop_signals, SFD_NONBLOCK | SFD_CLOEXEC);
  sigset_t lua_stop;
  sigemptyset(&lua_stop);
  sigaddset(&lua_stop, SIGINT);
  sigaddset(&lua_stop, SIGTERM);
  lua_stop_fd_ = signalfd(-1, &lua_stop, SFD_NONBLOCK | SFD_CLOEXEC);
  signal(SIGPIPE, SIG_IGN);

  const auto& a = options_.udp_address;
  const std::uint32_t address_be =
      htonl(static_cast<std::uint32_t>(a[0]) << 24 | a[1] << 16 | a[2] << 8 | a[3]);
  std::string why;
  udp_fd_ = BoundUdpSocket(address_be, options_.udp_port, false, &why);
  if (udp_fd_ < 0) {
    *error = "udp " + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." +
             std::to_string(a[2]) + "." + std::to_string(a[3]) + ":" +
             std::to_string(options_.udp_port) + ": " + why;
    return false;
  }
  socklen_t length = sizeof bound_;
  getsockname(udp_fd_, reinterpret_cast<sockaddr*>(&bound_), &length);
  const std::uint16_t port = ntohs(bound_.sin_port);
  // A socket bound to a unicast address receives no broadcast: on loopback a second socket
  // takes the datagrams sent to 127.255.255.255.
  if (a[0] == 127 && !(a[1] == 255 && a[2] == 255 && a[3] == 255)) {
    broadcast_fd_ = BoundUdpSocket(htonl(0x7FFFFFFFu), port, true, &why);
    if (broadcast_fd_ < 0) {
      *error = "udp 127.255.255.255:" + std::to_string(port) + ": " + why;
      return false;
    }
  }
  std::cout << "norvane-sim: udp " << AddressText(bound_) << std::endl;
  if (!options_.pty_path.empty()) {
    pty_ = std::make_unique<PtyPort>(options_.pty_path);
    if (!pty_->Open(error)) return false;
    std::cout << "norvane-sim: pty " << pty_->LinkPath() << " -> " << pty_->SlaveName()
              << std::endl;
    if (options_.unplug_after_ms > 0) {
      unplug_at_us_ = NowUs() + options_.unplug_after_ms * 1000u;
      unplug_for_ms_ = options_.unplug_for_ms;
    }
  }

  print_ = std::make_unique<UdpPrintSink>(udp_fd_, options_.print_port);
  image_ = std::make_unique<FileImageSink>(options_.image_out);
  InstrumentConfig config;
  config.mac = options_.mac;
  config.ack = options_.ack;
  config.hardware_version = options_.hardware_version;
  config.software_version = options_.software_version;
  config.replug_after_upgrade = options_.unplug_after_upgrade && pty_ != nullptr;
  config.next_mac = options_.next_mac;
  config.next_software_version = options_.next_software_version;
  config.bound_address = options_.udp_address;
  config.port = port;
  config.dut = options_.dut;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  config.start_time = {static_cast<std::uint16_t>(local.tm_year + 1900),
                       static_cast<std::uint16_t>(local.tm_mon + 1),
                       static_cast<std::uint16_t>(local.tm_mday),
                       static_cast<std::uint16_t>(local.tm_hour),
                       static_cast<std::uint16_t>(local.tm_min),
                       static_cast<std::uint16_t>(std::min(local.tm_sec, 59))};
  config.noise_seed = options_.faults.seed;
  config.lua.interrupt_fd = lua_stop_fd_;  // a stop signal ends a Lua run at once
  instrument_ = std::make_unique<Instrument>(config, clock_, print_.get(), image_.get());
  if (!options_.state_path.empty()) {
    state_ = std::make_unique<StateFileKeeper>(options_.state_path);
    if (!state_->Restore(instrument_.get(), error)) return false;
  }
  faults_ = std::make_unique<FaultPlan>(options_.faults);
  std::cout << "norvane-sim: ready" << std::endl;
  return true;
}

void Server::UnplugPty(std::uint64_t down_ms) {
  if (!PtyPlugged()) return;
  pty_->Close();
  // Whatever was on its way to the host is lost with the cable.
  auto to_pty = [](const Outgoing& item) { return item.to_pty; };
  for (const Outgoing& item : sends_) {
    if (item.to_pty && item.run_work_after) RunWork(true, item.to);
  }
  for (const Outgoing& item : replies_) {
    if (item.to_pty && item.run_work_after) RunWork(true, item.to);
  }
  sends_.erase(std::remove_if(sends_.begin(), sends_.end(), to_pty), sends_.end());
  replies_.erase(std::remove_if(replies_.begin(), replies_.end(), to_pty), replies_.end());
  framer_ = RequestFramer();
  pty_wire_.Reset();
  replug_at_us_ = NowUs() + down_ms * 1000u;
  if (replug_at_us_ == 0) replug_at_us_ = 1;
  std::cout << "norvane-sim: pty unplugged" << std::endl;
}

void Server::UnplugAfterUpgrade() {
  if (!PtyPlugged() || !instrument_->UnplugDue()) return;
  // The acknowledgement of the reset (or of the end of the transfer) reaches the host first.
  auto to_pty = [](const Outgoing& item) { return item.to_pty; };
  if (std::any_of(replies_.begin(), replies_.end(), to_pty) ||
      std::any_of(sends_.begin(), sends_.end(), to_pty)) {
    return;
  }
  UnplugPty(options_.unplug_for_ms);
  next_instrument_on_replug_ = true;
}

void Server::Replug() {
  replug_at_us_ = 0;
  std::string error;
  if (!pty_->Open(&error)) {
    std::cerr << "norvane-sim: pty: " << error << std::endl;
    return;
  }
  if (next_instrument_on_replug_) {
    next_instrument_on_replug_ = false;
    instrument_->Replugged();
    const Mac& mac = instrument_->MacAddress();
    char text[20];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    std::cout << "norvane-sim: next instrument " << text << std::endl;
  }
  std::cout << "norvane-sim: pty replugged " << pty_->LinkPath() << " -> " << pty_->SlaveName()
            << std::endl;
}

void Server::Describe(const std::uint8_t* request, std::size_t n, const char* via,
                      const std::vector<std::uint8_t>& reply) const {
  if (!options_.verbose) return;
  const std::size_t at = FrameOffset(request, n);
  char line[160];
  const std::uint8_t function = n > at + 1 ? request[at + 1] : 0;
  const bool registers = function == regs::kFnReadHolding || function == regs::kFnWriteSingle ||
                         function == regs::kFnWriteCoils || function == regs::kFnWriteMultiple;
  if (registers && n >= at + 6) {
    std::snprintf(line, sizeof line, "%s fn %02X reg %04X n %u: %zu bytes in, %zu bytes out", via,
                  request[at + 1], Be16(request + at + 2), Be16(request + at + 4), n, reply.size());
  } else {
    std::snprintf(line, sizeof line, "%s fn %02X: %zu bytes in, %zu bytes out", via, function, n,
                  reply.size());
  }
  std::cout << line << std::endl;
}

void Server::RunWork(bool from_pty, const sockaddr_in& from) {
  if (!instrument_->HasPendingWork()) return;
  sockaddr_in requester = from;
  if (from_pty) requester.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // a pty is local
  print_->SetRequester(requester);
  instrument_->RunPendingWork();
}

void Server::Serve(const std::uint8_t* request, std::size_t n, bool from_pty,
                   const sockaddr_in& from) {
  const AimedDecision aimed = aimed_.Decide(request, n);
  std::vector<std::uint8_t> reply;
  // An exception answers in place of the instrument, which never sees the request.
  if (aimed.exception < 0) {
    reply =
        from_pty ? instrument_->HandleFrame(request, n) : instrument_->HandleDatagram(request, n);
  }
  reply = AimedFaults::Shape(aimed, request, n, std::move(reply));
  Describe(request, n, from_pty ? "pty" : AddressText(from).c_str(), reply);
  if (state_) state_->SaveIfChanged(*instrument_);
  const FaultDecision fate = faults_->Apply(&reply);
  const bool work = instrument_->HasPendingWork();
  if (reply.empty() || fate.drop || aimed.drop) {
    RunWork(from_pty, from);
    return;
  }
  const std::uint64_t due =
      NowUs() + (static_cast<std::uint64_t>(fate.delay_ms) + aimed.late_ms) * 1000u;
  const int copies = aimed.twice ? 2 : 1;
  for (int copy = 0; copy < copies; ++copy) {
    const bool last = copy == copies - 1;
    if (fate.split_at == 0) {
      Queue({due, from_pty, from, reply, work && last});
    } else {
      Queue({due, from_pty, from,
             std::vector<std::uint8_t>(reply.begin(), reply.begin() + fate.split_at), false});
      // A little later, so that a serial reader sees two pieces.
      Queue({due + 2000, from_pty, from,
             std::vector<std::uint8_t>(reply.begin() + fate.split_at, reply.end()), work && last});
    }
  }
  const std::uint64_t now = NowUs();
  Release(now);
  Flush(now);
}

void Server::Queue(Outgoing reply) {
  if (reply.to_pty && !PtyPlugged()) {
    if (reply.run_work_after) RunWork(true, reply.to);
    return;
  }
  InsertByDue(&replies_, std::move(reply));
}

void Server::Release(std::uint64_t now_us) {
  while (!replies_.empty() && replies_.front().due_us <= now_us) {
    Outgoing reply = std::move(replies_.front());
    replies_.pop_front();
    WirePacer& wire = reply.to_pty ? pty_wire_ : udp_wire_;
    const std::vector<WirePiece> pieces = wire.Schedule(reply.bytes.size(), now_us);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const WirePiece& piece = pieces[i];
      InsertByDue(&sends_, {piece.due_us, reply.to_pty, reply.to,
                            std::vector<std::uint8_t>(reply.bytes.begin() + piece.begin,
                                                      reply.bytes.begin() + piece.end),
                            reply.run_work_after && i + 1 == pieces.size()});
    }
  }
}

void Server::Flush(std::uint64_t now_us) {
  while (!sends_.empty() && sends_.front().due_us <= now_us) {
    Outgoing out = std::move(sends_.front());
    sends_.pop_front();
    if (out.to_pty) {
      pty_->Write(out.bytes.data(), out.bytes.size(), kPtyWriteLimitMs);
    } else {
      sendto(udp_fd_, out.bytes.data(), out.bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&out.to), sizeof out.to);
    }
    if (out.run_work_after) RunWork(out.to_pty, out.to);
  }
}

void Server::ServeDatagram(int fd) {
  for (;;) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(fd, datagram_.data(), datagram_.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
    if (n <= 0) return;
    Serve(datagram_.data(), static_cast<std::size_t>(n), false, from);
  }
}

void Server::ServePty() {
  std::uint8_t chunk[4096];
  while (PtyPlugged()) {
    const ssize_t n = read(pty_->MasterDescriptor(), chunk, sizeof chunk);
    if (n <= 0) break;
    framer_.Append(chunk, static_cast<std::size_t>(n), clock_.NowMs());
  }
  std::vector<std::uint8_t> frame;
  while (framer_.Next(&frame, clock_.NowMs())) {
    Serve(frame.data(), frame.size(), true, sockaddr_in{});
  }
}

std::int64_t Server::NextWakeUs(std::uint64_t now_us) const {
  std::int64_t wait = -1;
  auto consider = [&](std::uint64_t at_us) {
    const std::int64_t left = at_us > now_us ? static_cast<std::int64_t>(at_us - now_us) : 0;
    wait = wait < 0 ? left : std::min(wait, left);
  };
  if (!replies_.empty()) consider(replies_.front().due_us);
  if (!sends_.empty()) consider(sends_.front().due_us);
  if (unplug_at_us_ != 0) consider(unplug_at_us_);
  if (replug_at_us_ != 0) consider(replug_at_us_);
  if (PtyPlugged() && instrument_->MsUntilUnplug() >= 0) {
    consider(now_us + static_cast<std::uint64_t>(instrument_->MsUntilUnplug()) * 1000u);
  }
  if (framer_.Buffered() > 0) consider(now_us + (RequestFramer::kGapLimitMs + 10) * 1000u);
  return wait;
}

int Server::Run() {
  for (;;) {
    pollfd fds[4];
    nfds_t count = 0;
    fds[count++] = {signal_fd_, POLLIN, 0};
    fds[count++] = {udp_fd_, POLLIN, 0};
    if (broadcast_fd_ >= 0) fds[count++] = {broadcast_fd_, POLLIN, 0};
    if (PtyPlugged()) fds[count++] = {pty_->MasterDescriptor(), POLLIN, 0};
    const std::int64_t wait_us = NextWakeUs(NowUs());
    timespec timeout{};
    if (wait_us >= 0) {
      timeout.tv_sec = static_cast<time_t>(wait_us / 1000000);
      timeout.tv_nsec = static_cast<long>(wait_us % 1000000) * 1000;
    }
    if (ppoll(fds, count, wait_us >= 0 ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) {
      std::cerr << "norvane-sim: poll: " << std::strerror(errno) << std::endl;
      return 1;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == signal_fd_) {
        signalfd_siginfo info{};
        const ssize_t got = read(signal_fd_, &info, sizeof info);
        if (got == static_cast<ssize_t>(sizeof info) && info.ssi_signo == SIGUSR1) {
          UnplugPty(options_.unplug_for_ms);
          continue;
        }
        if (got == static_cast<ssize_t>(sizeof info) && info.ssi_signo == SIGUSR2) {
          if (replug_at_us_ != 0) Replug();  // a test chooses the moment of the replug
          continue;
        }
        std::cout << "norvane-sim: stopped" << std::endl;
        return 0;
      }
      if (PtyPlugged() && fds[i].fd == pty_->MasterDescriptor()) {
        ServePty();
      } else if (fds[i].fd != signal_fd_) {
        ServeDatagram(fds[i].fd);
      }
    }
    if (framer_.Buffered() > 0) ServePty();  // lets a stale partial frame expire
    const std::uint64_t now = NowUs();
    if (unplug_at_us_ != 0 && now >= unplug_at_us_) {
      unplug_at_us_ = 0;
      UnplugPty(unplug_for_ms_);
    }
    if (replug_at_us_ != 0 && now >= replug_at_us_) Replug();
    Release(now);
    Flush(now);
    UnplugAfterUpgrade();
  }
}

}  // namespace norvane
