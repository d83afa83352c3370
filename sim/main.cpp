// SPDX-License-Identifier: GPL-3.0-or-later
// norvane-sim: the virtual instrument on loopback UDP and, optionally, a pseudo-terminal.
// One thread: poll() over the sockets, the pty master and a signalfd; replies that the fault
// plan delays wait in a queue ordered by their due time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "link/modbus_frames.h"
#include "sim/instrument.h"
#include "sim/options.h"
#include "sim/request_framer.h"

namespace norvane {
namespace {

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

// Writes the image beside its target first, then renames it, so a reader never sees half.
class FileImageSink : public ImageSink {
 public:
  explicit FileImageSink(std::string path) : path_(std::move(path)) {}
  void ImageReceived(const std::vector<std::uint8_t>& image) override {
    std::cout << "norvane-sim: firmware image of " << image.size() << " bytes received"
              << std::endl;
    if (path_.empty()) return;
    const std::string temporary = path_ + ".part";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(image.data()),
                static_cast<std::streamsize>(image.size()));
      if (!out) {
        std::cerr << "norvane-sim: cannot write " << temporary << std::endl;
        return;
      }
    }
    if (std::rename(temporary.c_str(), path_.c_str()) != 0) {
      std::cerr << "norvane-sim: cannot write " << path_ << std::endl;
    }
  }

 private:
  std::string path_;
};

struct Outgoing {
  std::uint64_t due_ms;
  bool to_pty;
  sockaddr_in to;
  std::vector<std::uint8_t> bytes;
};

class Server {
 public:
  Server(const SimOptions& options, const SimClock& clock) : options_(options), clock_(clock) {}
  ~Server();
  bool Open(std::string* error);
  int Run();

 private:
  bool OpenPty(std::string* error);
  void ServeDatagram(int fd);
  void ServePty();
  void Answer(const std::uint8_t* request, std::size_t n, bool from_pty, const sockaddr_in& from,
              std::vector<std::uint8_t> reply);
  void Flush();
  void WritePty(const std::vector<std::uint8_t>& bytes);
  void Describe(const std::uint8_t* request, std::size_t n, const char* via,
                const std::vector<std::uint8_t>& reply) const;

  SimOptions options_;
  const SimClock& clock_;
  int udp_fd_ = -1;
  int broadcast_fd_ = -1;
  int signal_fd_ = -1;
  int pty_master_ = -1;
  int pty_slave_ = -1;
  bool linked_pty_ = false;
  std::unique_ptr<UdpPrintSink> print_;
  std::unique_ptr<FileImageSink> image_;
  std::unique_ptr<Instrument> instrument_;
  std::unique_ptr<FaultPlan> faults_;
  RequestFramer framer_;
  std::deque<Outgoing> outgoing_;
  std::vector<std::uint8_t> datagram_ = std::vector<std::uint8_t>(65536);
  sockaddr_in bound_{};
};

Server::~Server() {
  for (int fd : {udp_fd_, broadcast_fd_, signal_fd_, pty_master_, pty_slave_}) {
    if (fd >= 0) close(fd);
  }
  if (linked_pty_) unlink(options_.pty_path.c_str());
}

bool Server::OpenPty(std::string* error) {
  pty_master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (pty_master_ < 0 || grantpt(pty_master_) != 0 || unlockpt(pty_master_) != 0) {
    *error = std::string("pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char slave_name[128] = {};
  if (ptsname_r(pty_master_, slave_name, sizeof slave_name) != 0) {
    *error = "pseudo-terminal: no slave name";
    return false;
  }
  // Keeping the slave open ourselves lets clients come and go without the master reporting
  // a hang-up; raw mode keeps the line discipline from echoing or translating bytes.
  pty_slave_ = open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty_slave_ < 0) {
    *error = std::string("pseudo-terminal slave: ") + std::strerror(errno);
    return false;
  }
  termios raw{};
  tcgetattr(pty_slave_, &raw);
  cfmakeraw(&raw);
  tcsetattr(pty_slave_, TCSANOW, &raw);
  struct stat existing {};
  if (lstat(options_.pty_path.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      *error = options_.pty_path + " exists and is not a symbolic link";
      return false;
    }
    unlink(options_.pty_path.c_str());
  }
  if (symlink(slave_name, options_.pty_path.c_str()) != 0) {
    *error = options_.pty_path + ": " + std::strerror(errno);
    return false;
  }
  linked_pty_ = true;
  std::cout << "norvane-sim: pty " << options_.pty_path << " -> " << slave_name << std::endl;
  return true;
}

bool Server::Open(std::string* error) {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
  signal_fd_ = signalfd(-1, &stop_signals, SFD_NONBLOCK | SFD_CLOEXEC);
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
  if (!options_.pty_path.empty() && !OpenPty(error)) return false;

  print_ = std::make_unique<UdpPrintSink>(udp_fd_, options_.print_port);
  image_ = std::make_unique<FileImageSink>(options_.image_out);
  InstrumentConfig config;
  config.mac = options_.mac;
  config.hardware_version = options_.hardware_version;
  config.software_version = options_.software_version;
  config.replug_after_upgrade = options_.replug_ms > 0;
  config.next_mac = options_.next_mac;
  config.next_software_version = options_.next_software_version;
  config.bound_address = options_.udp_address;
  config.port = port;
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
  instrument_ = std::make_unique<Instrument>(config, clock_, print_.get(), image_.get());
  faults_ = std::make_unique<FaultPlan>(options_.faults);
  std::cout << "norvane-sim: ready" << std::endl;
  return true;
}

void Server::Describe(const std::uint8_t* request, std::size_t n, const char* via,
                      const std::vector<std::uint8_t>& reply) const {
  if (!options_.verbose) return;
  std::size_t at = 0;
  if (n >= 10 && request[0] != 0x01) at = 6;  // behind a MAC
  char line[160];
  const std::uint8_t function = n > at + 1 ? request[at + 1] : 0;
  const bool registers =
      function == 0x03 || function == 0x06 || function == 0x0F || function == 0x10;
  if (registers && n >= at + 6) {
    std::snprintf(line, sizeof line, "%s fn %02X reg %04X n %u: %zu bytes in, %zu bytes out", via,
                  request[at + 1], velmax::ReadU16BE(request + at + 2),
                  velmax::ReadU16BE(request + at + 4), n, reply.size());
  } else {
    std::snprintf(line, sizeof line, "%s fn %02X: %zu bytes in, %zu bytes out", via, function, n,
                  reply.size());
  }
  std::cout << line << std::endl;
}

void Server::Answer(const std::uint8_t* request, std::size_t n, bool from_pty,
                    const sockaddr_in& from, std::vector<std::uint8_t> reply) {
  Describe(request, n, from_pty ? "pty" : AddressText(from).c_str(), reply);
  const FaultDecision fate = faults_->Apply(&reply);
  if (!reply.empty() && !fate.drop) {
    const std::uint64_t due = clock_.NowMs() + fate.delay_ms;
    if (fate.split_at == 0) {
      outgoing_.push_back({due, from_pty, from, std::move(reply)});
    } else {
      outgoing_.push_back(
          {due, from_pty, from,
           std::vector<std::uint8_t>(reply.begin(), reply.begin() + fate.split_at)});
      // A little later, so that a serial reader sees two pieces.
      outgoing_.push_back({due + 2, from_pty, from,
                           std::vector<std::uint8_t>(reply.begin() + fate.split_at, reply.end())});
    }
  }
  Flush();
  if (instrument_->HasPendingWork()) {
    sockaddr_in requester = from;
    if (from_pty) requester.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // a pty is local
    print_->SetRequester(requester);
    instrument_->RunPendingWork();
  }
}

void Server::WritePty(const std::vector<std::uint8_t>& bytes) {
  // A reader that has stopped reading must not stall the instrument: after the write limit
  // the rest of the reply is lost, as on a cable that was pulled.
  constexpr int kWriteLimitMs = 200;
  const std::uint64_t give_up = clock_.NowMs() + kWriteLimitMs;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(pty_master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const std::uint64_t now = clock_.NowMs();
    if (n < 0 && errno != EAGAIN) {
      std::cerr << "norvane-sim: pty write: " << std::strerror(errno) << std::endl;
      return;
    }
    if (now >= give_up) return;
    pollfd fd{pty_master_, POLLOUT, 0};
    poll(&fd, 1, static_cast<int>(give_up - now));
  }
}

void Server::Flush() {
  const std::uint64_t now = clock_.NowMs();
  while (!outgoing_.empty() && outgoing_.front().due_ms <= now) {
    const Outgoing& out = outgoing_.front();
    if (out.to_pty) {
      WritePty(out.bytes);
    } else {
      sendto(udp_fd_, out.bytes.data(), out.bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&out.to), sizeof out.to);
    }
    outgoing_.pop_front();
  }
}

void Server::ServeDatagram(int fd) {
  std::vector<std::uint8_t>& datagram = datagram_;
  for (;;) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(fd, datagram.data(), datagram.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
    if (n <= 0) return;
    std::vector<std::uint8_t> reply =
        instrument_->HandleDatagram(datagram.data(), static_cast<std::size_t>(n));
    Answer(datagram.data(), static_cast<std::size_t>(n), false, from, std::move(reply));
  }
}

void Server::ServePty() {
  std::uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = read(pty_master_, chunk, sizeof chunk);
    if (n <= 0) break;
    framer_.Append(chunk, static_cast<std::size_t>(n), clock_.NowMs());
  }
  std::vector<std::uint8_t> frame;
  while (framer_.Next(&frame, clock_.NowMs())) {
    std::vector<std::uint8_t> reply = instrument_->HandleFrame(frame.data(), frame.size());
    Answer(frame.data(), frame.size(), true, sockaddr_in{}, std::move(reply));
  }
}

int Server::Run() {
  for (;;) {
    pollfd fds[4];
    nfds_t count = 0;
    fds[count++] = {signal_fd_, POLLIN, 0};
    fds[count++] = {udp_fd_, POLLIN, 0};
    if (broadcast_fd_ >= 0) fds[count++] = {broadcast_fd_, POLLIN, 0};
    if (pty_master_ >= 0) fds[count++] = {pty_master_, POLLIN, 0};
    int timeout = -1;
    if (!outgoing_.empty()) {
      const std::uint64_t now = clock_.NowMs();
      timeout =
          outgoing_.front().due_ms > now ? static_cast<int>(outgoing_.front().due_ms - now) : 0;
    }
    if (framer_.Buffered() > 0) {
      const int gap = static_cast<int>(RequestFramer::kGapLimitMs) + 10;
      timeout = timeout < 0 ? gap : std::min(timeout, gap);
    }
    if (poll(fds, count, timeout) < 0 && errno != EINTR) {
      std::cerr << "norvane-sim: poll: " << std::strerror(errno) << std::endl;
      return 1;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == signal_fd_) {
        std::cout << "norvane-sim: stopped" << std::endl;
        return 0;
      }
      if (fds[i].fd == pty_master_) {
        ServePty();
      } else {
        ServeDatagram(fds[i].fd);
      }
    }
    if (framer_.Buffered() > 0) ServePty();  // lets a stale partial frame expire
    Flush();
  }
}

}  // namespace
}  // namespace norvane

int main(int argc, char** argv) {
  norvane::SimOptions options;
  std::string error;
  if (!norvane::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::cerr << "norvane-sim: " << error << "\n" << norvane::kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << norvane::kUsage;
    return 0;
  }
  norvane::SteadySimClock clock;
  norvane::Server server(options, clock);
  if (!server.Open(&error)) {
    std::cerr << "norvane-sim: " << error << std::endl;
    return 1;
  }
  return server.Run();
}
