// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual instrument's core served over loopback UDP from a thread of its own, for tests
// and benchmarks that drive the real windows against it. It keeps a copy of the last captures
// it took, so that what the host drew can be compared with what was served, and every write
// request (functions 06H and 10H) in the order it came.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "sim/instrument.h"

namespace velmax::testing {

class SimServer {
 public:
  struct Served {
    std::vector<float> ch1;  // kMaxCaptureSamples each, zeros beyond the capture's depth
    std::vector<float> ch2;
  };
  static constexpr std::size_t kKeptCaptures = 16;

  SimServer() : instrument_(norvane::InstrumentConfig{}, clock_, nullptr, nullptr) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("sim socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
      ::close(fd_);
      throw std::runtime_error("sim bind");
    }
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~SimServer() {
    stop_.store(true);
    thread_.join();
    ::close(fd_);
  }
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  std::uint16_t Port() const { return port_; }
  std::uint32_t Captures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return instrument_.Captures();
  }
  // The last captures taken, oldest first.
  std::deque<Served> LastCaptures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return served_;
  }
  // From now on every capture taken is kept as well, the first `samples` of each channel, so
  // that a test can find what any capture the host received held.
  void KeepEveryCapture(std::size_t samples) {
    std::lock_guard<std::mutex> lock(mutex_);
    every_samples_ = samples;
  }
  std::vector<Served> EveryCapture() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return every_;
  }
  std::uint64_t Requests() const { return requests_.load(); }
  std::vector<std::vector<std::uint8_t>> Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }
  // When each capture was taken (its 0x021C = 1 request handled), in order.
  std::vector<std::chrono::steady_clock::time_point> CaptureTimes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return capture_times_;
  }

 private:
  void Run() {
    std::vector<std::uint8_t> buffer(65536);
    while (!stop_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) continue;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0) continue;
      std::vector<std::uint8_t> reply;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uint32_t before = instrument_.Captures();
        reply = instrument_.HandleDatagram(buffer.data(), static_cast<std::size_t>(n));
        if (n > 2 && (buffer[1] == 0x06 || buffer[1] == 0x10)) {
          writes_.emplace_back(buffer.begin(), buffer.begin() + n);
        }
        if (instrument_.Captures() != before) {
          capture_times_.push_back(std::chrono::steady_clock::now());
          served_.push_back({instrument_.Wave(0), instrument_.Wave(1)});
          if (served_.size() > kKeptCaptures) served_.pop_front();
          if (every_samples_ > 0) {
            const Served& last = served_.back();
            every_.push_back({{last.ch1.begin(), last.ch1.begin() + every_samples_},
                              {last.ch2.begin(), last.ch2.begin() + every_samples_}});
          }
        }
      }
      requests_.fetch_add(1);
      if (!reply.empty()) {
        ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
      }
    }
  }

  norvane::SteadySimClock clock_;
  mutable std::mutex mutex_;
  norvane::Instrument instrument_;
  std::deque<Served> served_;
  std::size_t every_samples_ = 0;
  std::vector<Served> every_;
  std::vector<std::vector<std::uint8_t>> writes_;
  std::vector<std::chrono::steady_clock::time_point> capture_times_;
  std::atomic<std::uint64_t> requests_{0};
  std::atomic<bool> stop_{false};
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace velmax::testing
