// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted instrument on the master side of a pty, answering on its own thread as a USB
// serial port delivers: each answer in pieces of `piece_bytes` with a gap after each piece
// (the gaps cycle through `gaps_us`), optionally paced at `bytes_per_second`. It takes the
// engine's 8-byte requests (03H, 06H) and 10H/0FH requests by their length.
#pragma once

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "support/engine_fakes.h"
#include "support/pty_peer.h"

namespace velmax::testing {

class PtyInstrument {
 public:
  struct Pacing {
    std::size_t piece_bytes = 0;  // 0: each answer in one write
    std::vector<int> gaps_us;     // after each piece, cycling
    double bytes_per_second = 0;  // 0: as fast as the pty takes them
    // Called on the instrument's thread for each request as it is taken.
    std::function<void(const std::vector<std::uint8_t>&)> on_request;
    // Called on the instrument's thread once the last piece of an answer is written.
    std::function<void()> on_answered;
  };

  explicit PtyInstrument(Pacing pacing) : pacing_(std::move(pacing)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyInstrument() {
    stop_.store(true);
    thread_.join();
  }
  PtyInstrument(const PtyInstrument&) = delete;
  PtyInstrument& operator=(const PtyInstrument&) = delete;

  const std::string& SlavePath() const { return pty_.SlavePath(); }
  int Requests() const { return requests_.load(); }
  int Captures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peer_.capture;
  }
  // The peer's answer for a request, as the instrument would send it.
  std::vector<std::uint8_t> AnswerTo(const std::vector<std::uint8_t>& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    ScriptedPeer copy = peer_;
    return copy.Answer(request);
  }

 private:
  static std::size_t RequestLength(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 2) return 0;
    if (bytes[1] == 0x10 || bytes[1] == 0x0F) return bytes.size() < 7 ? 0 : 9u + bytes[6];
    return 8;
  }

  void Run() {
    // Pieces leave on time to the microsecond, not the 50 us default slack of a sleep.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::vector<std::uint8_t> pending;
    const int fd = pty_.MasterDescriptor();
    while (!stop_.load()) {
      pollfd pfd{fd, POLLIN, 0};
      if (::poll(&pfd, 1, 20) <= 0) continue;
      std::uint8_t chunk[4096];
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got <= 0) continue;
      pending.insert(pending.end(), chunk, chunk + got);
      for (std::size_t length = RequestLength(pending); length && pending.size() >= length;
           length = RequestLength(pending)) {
        const std::vector<std::uint8_t> request(pending.begin(), pending.begin() + length);
        pending.erase(pending.begin(), pending.begin() + length);
        ++requests_;
        if (pacing_.on_request) pacing_.on_request(request);
        std::vector<std::uint8_t> answer;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          answer = peer_.Answer(request);
        }
        Send(answer);
        if (pacing_.on_answered && !answer.empty()) pacing_.on_answered();
      }
    }
  }

  void Send(const std::vector<std::uint8_t>& answer) {
    const auto start = std::chrono::steady_clock::now();
    const std::size_t piece = pacing_.piece_bytes ? pacing_.piece_bytes : answer.size();
    for (std::size_t at = 0; at < answer.size(); at += piece) {
      const std::size_t n = std::min(piece, answer.size() - at);
      if (pacing_.bytes_per_second > 0) {
        // A piece goes out when the wire would have carried all bytes before it.
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(static_cast<double>(at + n) /
                                                                   pacing_.bytes_per_second));
        std::this_thread::sleep_until(due);
      }
      pty_.Write(std::vector<std::uint8_t>(answer.begin() + at, answer.begin() + at + n));
      if (!pacing_.gaps_us.empty() && at + n < answer.size()) {
        std::this_thread::sleep_for(
            std::chrono::microseconds(pacing_.gaps_us[gap_index_++ % pacing_.gaps_us.size()]));
      }
    }
  }

  Pacing pacing_;
  PtyPeer pty_;
  mutable std::mutex mutex_;
  ScriptedPeer peer_;  // under mutex_
  std::size_t gap_index_ = 0;
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace velmax::testing
