// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks put next to the program: a scripted instrument on loopback UDP (one
// datagram per answer, optionally paced as the wire would carry it) and a bare client that
// sends the engine's read-out requests one after the other and reads each reply whole, over a
// pty or UDP. Shared by bench_link_wire and bench_window_capture.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/register_map.h"
#include "link/exchange_in_flight.h"
#include "link/modbus_frames.h"
#include "link/request_builder.h"
#include "link/serial_device.h"
#include "support/engine_fakes.h"
#include "support/recording_sink.h"

namespace velmax::bench {

using Bytes = std::vector<std::uint8_t>;
using testing::ScriptedPeer;

// The scripted instrument on loopback UDP: one datagram per answer, sent once the wire
// would have carried it when paced.
class UdpInstrument {
 public:
  UdpInstrument(double bytes_per_second, std::function<void(const Bytes&)> on_request)
      : bytes_per_second_(bytes_per_second), on_request_(std::move(on_request)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~UdpInstrument() {
    stop_.store(true);
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  void Run() {
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    while (!stop_.load()) {
      pollfd pfd{fd_, POLLIN, 0};
      if (::poll(&pfd, 1, 20) <= 0) continue;
      std::uint8_t buffer[4096];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t got =
          ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (got <= 0) continue;
      const Bytes request(buffer, buffer + got);
      if (on_request_) on_request_(request);
      const Bytes answer = peer_.Answer(request);
      if (answer.empty()) continue;
      if (bytes_per_second_ > 0) {
        std::this_thread::sleep_for(
            std::chrono::duration<double>(static_cast<double>(answer.size()) / bytes_per_second_));
      }
      ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  double bytes_per_second_;
  std::function<void(const Bytes&)> on_request_;
  ScriptedPeer peer_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The engine's read-out sequence, for the bare client.
inline std::vector<Bytes> ReadoutRequests(std::uint32_t samples) {
  velmax::testing::RecordingSink sink;
  velmax::ExchangeInFlight in_flight;
  velmax::RequestBuilder builder(sink, in_flight);
  builder.Request06H(reg::kStartReadout, 1);
  for (std::uint32_t b = 0; b < samples / reg::kSamplesPerBlock; ++b) {
    builder.Request03H(static_cast<std::uint16_t>(reg::kCh1WaveBlock + b), 512);
  }
  for (std::uint32_t b = 0; b < samples / reg::kSamplesPerBlock; ++b) {
    builder.Request03H(static_cast<std::uint16_t>(reg::kCh2WaveBlock + b), 512);
  }
  builder.Request03H(reg::kStatusBlock, reg::kStatusBlockCount);
  builder.Request03H(reg::kRawReadings, reg::kRawReadingsCount);
  std::vector<Bytes> out;
  for (const auto& f : sink.Frames()) out.push_back(f.bytes);
  return out;
}

inline std::size_t ReplyLength(const Bytes& request) {
  if (request[1] == reg::kFnReadHolding) return reg::ReadReplyBytes(velmax::ReadU16BE(&request[4]));
  return reg::kEchoReplyBytes;
}

// A bare client: write, then read until the whole reply is there, request after request.
class BareClient {
 public:
  virtual ~BareClient() = default;
  virtual void Send(const Bytes& request) = 0;
  virtual void ReadReply(std::size_t length) = 0;
  void Exchange(const Bytes& request) {
    Send(request);
    ReadReply(ReplyLength(request));
  }
};

class BareSerial : public BareClient {
 public:
  explicit BareSerial(const std::string& path) {
    serial_.SetPortName(path);
    serial_.SetActive(true);
  }
  void Send(const Bytes& request) override { serial_.Write(request.data(), request.size()); }
  void ReadReply(std::size_t length) override {
    std::size_t got = 0;
    std::uint8_t buffer[4096];
    while (got < length) {
      pollfd pfd{serial_.Descriptor(), POLLIN, 0};
      if (::poll(&pfd, 1, 1000) <= 0) return;
      got += serial_.Read(buffer, sizeof buffer);
    }
  }

 private:
  velmax::SerialDevice serial_;
};

class BareUdp : public BareClient {
 public:
  explicit BareUdp(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    to_.sin_family = AF_INET;
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to_.sin_port = htons(port);
  }
  ~BareUdp() override { ::close(fd_); }
  void Send(const Bytes& request) override {
    ::sendto(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
  }
  void ReadReply(std::size_t) override {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, 1000) <= 0) return;
    std::uint8_t buffer[4096];
    [[maybe_unused]] const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
  }

 private:
  int fd_ = -1;
  sockaddr_in to_{};
};

}  // namespace velmax::bench
