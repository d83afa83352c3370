// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/lua_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace norvane {
namespace {

// Parent to child: kind 'R', name length (1 byte), text length (4 bytes), name, text.
// Child to parent: records of a kind byte and a 4-byte length, then the bytes:
// 'P' one printed line, 'D' the run is done (one byte: 1 ok, 0 error).
constexpr char kRun = 'R';
constexpr char kPrinted = 'P';
constexpr char kDone = 'D';
// One kind byte plus the 4-byte length, so a printed "hi\r\n" travels as 5 + 4 = 9 bytes.
constexpr std::size_t kRecordHeader = 5;
constexpr int kLongestWaitMs = 50;  // the CPU clock is looked at least this often

// A pipe may take only part of the bytes, so the loop resumes after the part already written and
// repeats an interrupted call.
bool WriteAll(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t done = write(fd, bytes, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

// A pipe that closes midway also gives false, so ChildMain treats a cut-off request like a missing
// one and exits.
bool ReadAll(int fd, char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t done = read(fd, bytes, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

// The length sits at offset 1 or 2 of its header, unaligned for a direct access, hence memcpy.
// Host byte order will do because both ends run on the same machine.
void PutU32(char* at, std::uint32_t value) { std::memcpy(at, &value, sizeof value); }
std::uint32_t GetU32(const char* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

bool WriteRecord(int fd, char kind, const char* bytes, std::size_t n) {
  char header[kRecordHeader];
  header[0] = kind;
  PutU32(header + 1, static_cast<std::uint32_t>(n));
  return WriteAll(fd, header, sizeof header) && WriteAll(fd, bytes, n);
}

class PipeSink : public PrintSink {
 public:
  explicit PipeSink(int fd) : fd_(fd) {}
  void Print(const std::string& bytes) override {
    if (!WriteRecord(fd_, kPrinted, bytes.data(), bytes.size())) _exit(0);  // parent gone
  }

 private:
  int fd_;
};

// Before each run the child lowers its own CPU limit to what it has used plus the run's
// share and a second of slack: should the parent fail to kill it, the kernel does.
void LimitCpu(std::uint32_t cpu_ms) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const rlim_t used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
  rlimit limit{};
  getrlimit(RLIMIT_CPU, &limit);
  // Whole seconds only: with 3.2 s of user and 0.4 s of system time used and cpu_ms 2500, the
  // limit becomes 3 + 2 + 2 = 7 s. Only the soft limit moves, so the next run can raise it again.
  limit.rlim_cur = used + cpu_ms / 1000 + 2;
  if (limit.rlim_max != RLIM_INFINITY) limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
  setrlimit(RLIMIT_CPU, &limit);
}

// Serves one request after another on a single interpreter, which is why functions defined by one
// run are there for the next. It leaves through _exit, so buffers and exit handlers inherited from
// the parent are not run a second time.
[[noreturn]] void ChildMain(int request_fd, int reply_fd, const LuaLimits& limits) {
  PipeSink sink(reply_fd);
  LuaInterpreter lua(&sink, limits);
  std::string name;
  std::string text;
  for (;;) {
    char header[6];
    if (!ReadAll(request_fd, header, sizeof header) || header[0] != kRun) _exit(0);
    // The cast keeps name lengths from 128 to 255 from turning negative where char is signed.
    name.resize(static_cast<unsigned char>(header[1]));
    text.resize(GetU32(header + 2));
    if (!ReadAll(request_fd, name.data(), name.size()) ||
        !ReadAll(request_fd, text.data(), text.size())) {
      _exit(0);
    }
    LimitCpu(limits.cpu_ms);
    const char ok = lua.Run(text, name.c_str()) ? 1 : 0;
    if (!WriteRecord(reply_fd, kDone, &ok, 1)) _exit(0);
  }
}

void CloseAllBut(int keep_a, int keep_b) {
  const int low = std::min(keep_a, keep_b);
  const int high = std::max(keep_a, keep_b);
  // Descriptors 0 to 2 stay open. Keeping 5 and 8 closes 3-4, 6-7 and everything from 9 up; the
  // two conditions skip ranges that would be empty.
  if (low > 3) close_range(3, static_cast<unsigned>(low - 1), 0);
  if (high > low + 1)
    close_range(static_cast<unsigned>(low + 1), static_cast<unsigned>(high - 1), 0);
  close_range(static_cast<unsigned>(high + 1), ~0u, 0);
}

}  // namespace

LuaHost::LuaHost(PrintSink* sink, const LuaLimits& limits) : sink_(sink), limits_(limits) {}

LuaHost::~LuaHost() { Stop(); }

void LuaHost::PrintLine(const std::string& bytes) {
  if (sink_ != nullptr) sink_->Print(bytes);
}

bool LuaHost::Start() {
  int to_child[2];
  int from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) return false;
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    // The child dies with its parent, takes the default action of every signal (the parent
    // blocks its stop signals for its signalfd) and keeps only its two pipe ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal will come; the changed parent
    // id reveals that case.
    if (getppid() != parent) _exit(0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    CloseAllBut(to_child[0], from_child[1]);
    ChildMain(to_child[0], from_child[1], limits_);
  }
  // The parent must drop its copies of the child's ends: while it held the write end of the reply
  // pipe, Drain would never see end of file after the child's death.
  close(to_child[0]);
  close(from_child[1]);
  child_ = pid;
  request_fd_ = to_child[1];
  reply_fd_ = from_child[0];
  // Drain reads until the pipe is empty, which would block here without O_NONBLOCK.
  fcntl(reply_fd_, F_SETFL, fcntl(reply_fd_, F_GETFL) | O_NONBLOCK);
  // Without a CPU clock for the child, the limit counts elapsed time instead.
  if (clock_getcpuclockid(child_, &child_clock_) != 0) child_clock_ = CLOCK_MONOTONIC;
  received_.clear();
  ++starts_;
  return true;
}

// Can be called in any state, also twice. Waiting for the killed child reaps it, and dropping
// received_ keeps half a record of the old child from being read as the start of the next one's
// output.
void LuaHost::Stop() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
  for (int* fd : {&request_fd_, &reply_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  received_.clear();
}

void LuaHost::Reset() { Stop(); }

// The clock runs over the child's whole life, not one run, so Run takes a reading first and works
// with the difference.
std::int64_t LuaHost::ChildCpuMs() const {
  timespec now{};
  clock_gettime(child_clock_, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool LuaHost::Drain(bool* done, bool* ok) {
  char chunk[65536];
  bool open = true;
  for (;;) {
    const ssize_t n = read(reply_fd_, chunk, sizeof chunk);
    if (n > 0) {
      received_.insert(received_.end(), chunk, chunk + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) open = false;
    break;
  }
  // Only complete records are consumed. If 14 bytes hold a 9-byte print record and the bare header
  // of a 'D' record, the line is printed, `at` stops at 9 and the last 5 bytes wait for the next
  // call.
  std::size_t at = 0;
  while (!*done && received_.size() - at >= kRecordHeader) {
    const std::uint32_t length = GetU32(received_.data() + at + 1);
    if (received_.size() - at - kRecordHeader < length) break;
    const char* bytes = received_.data() + at + kRecordHeader;
    if (received_[at] == kPrinted) {
      PrintLine(std::string(bytes, length));
    } else if (received_[at] == kDone) {
      *done = true;
      *ok = length == 1 && bytes[0] == 1;
    }
    at += kRecordHeader + length;
  }
  received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(at));
  return open;
}

bool LuaHost::Run(const std::string& text, const char* chunk_name) {
  interrupted_ = false;
  if (child_ <= 0 && !Start()) {
    PrintLine("error: the Lua process cannot be started\r\n");
    return false;
  }
  // The length has to fit the single header byte, so a longer chunk name is cut to 255 bytes.
  const std::size_t name_length = std::min<std::size_t>(std::strlen(chunk_name), 255);
  std::string request(6, '\0');
  request[0] = kRun;
  request[1] = static_cast<char>(name_length);
  PutU32(request.data() + 2, static_cast<std::uint32_t>(text.size()));
  request.append(chunk_name, name_length);
  request += text;

  const std::int64_t start_cpu = ChildCpuMs();
  bool done = false;
  bool ok = false;
  // The child reads the whole request before it runs anything, so it cannot be stuck printing
  // while this blocking write is under way.
  bool open = WriteAll(request_fd_, request.data(), request.size());
  while (open && !done) {
    // With cpu_ms 1000, a start reading of 1200 and a current one of 1950, 250 ms are left.
    const std::int64_t left =
        static_cast<std::int64_t>(limits_.cpu_ms) - (ChildCpuMs() - start_cpu);
    if (left <= 0) {
      Stop();
      PrintLine("error: CPU time limit exceeded, Lua state reset\r\n");
      return false;
    }
    // The child uses at most one core: waiting `left` milliseconds cannot overshoot.
    pollfd fds[2] = {{reply_fd_, POLLIN, 0}, {limits_.interrupt_fd, POLLIN, 0}};
    const nfds_t count = limits_.interrupt_fd >= 0 ? 2 : 1;
    const int wait_ms = static_cast<int>(std::min<std::int64_t>(left, kLongestWaitMs)) + 1;
    if (poll(fds, count, wait_ms) < 0 && errno != EINTR) break;
    // The descriptor is only polled, not read, so the signal stays there for its owner. Output of
    // the child not yet drained is lost with Stop.
    if (count == 2 && (fds[1].revents & POLLIN) != 0) {
      Stop();
      interrupted_ = true;
      return false;
    }
    // Any event counts, not just POLLIN: a hang-up must reach Drain too, so that it finds the end
    // of file and ends the loop.
    if (fds[0].revents != 0) open = Drain(&done, &ok);
  }
  // A finished run counts even if the pipe closed in the same Drain. Its error text, if any, was
  // already printed by the child.
  if (done) return ok;
  Stop();
  PrintLine("error: the Lua process ended, Lua state reset\r\n");
  return false;
}

}  // namespace norvane
