// SPDX-License-Identifier: GPL-3.0-or-later
// The recording file and its recorder: captures offered on one thread come back from the
// file in order, sample for sample, with their sequence numbers; a limit (captures, duration
// on a fake clock, the file's size) ends the recording with its reason and leaves a file that
// reads back up to its last whole capture; a folder that disappears ends it too, and so does
// the process's file size limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/recorder.h"
#include "core/recording_file.h"

namespace velmax {
namespace {

struct Folder {
  Folder() {
    char pattern[] = "/tmp/velmax-recording-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Folder() {
    std::remove((path + "/run.h5").c_str());
    rmdir(path.c_str());
  }
  std::string File() const { return path + "/run.h5"; }
  std::string path;
};

constexpr std::uint32_t kDepth = 1024;

RecordingSettings Settings() {
  RecordingSettings s;
  s.sample_rate_hz = 1e6;
  s.rate_index = 12;
  s.depth = kDepth;
  s.ch1_range_index = 2;
  s.ch2_probe = 10.0;
  s.started = "2026-12-31 18:00:00";
  return s;
}

// Capture k's samples: a different value in every sample of every capture.
std::vector<float> Samples(std::uint64_t k, int channel) {
  std::vector<float> v(kDepth);
  for (std::uint32_t i = 0; i < kDepth; ++i) {
    v[i] = static_cast<float>(k * 10000 + i) * (channel == 1 ? 1.0f : -0.5f);
  }
  return v;
}

// Offers captures 1..count with sequence numbers 100 + k, as a publishing thread would.
void OfferCaptures(Recorder& recorder, std::uint64_t count) {
  for (std::uint64_t k = 1; k <= count; ++k) {
    const std::vector<float> ch1 = Samples(k, 1), ch2 = Samples(k, 2);
    // A full queue loses the capture; wait for a slot here so that the file holds them all.
    while (!recorder.Offer(100 + k, 1000.0 + k, ch1.data(), ch2.data())) {
      if (recorder.Ended()) return;
      RecorderProgress p = recorder.Progress();
      ASSERT_GT(p.lost, 0u);
      usleep(1000);
    }
  }
}

void ExpectCaptures(const std::string& path, std::uint64_t count) {
  std::string error;
  const auto reader = RecordingReader::Open(path, &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->Settings().depth, kDepth);
  EXPECT_EQ(reader->Settings().sample_rate_hz, 1e6);
  EXPECT_EQ(reader->Settings().ch1_range_index, 2);
  EXPECT_EQ(reader->Settings().ch2_probe, 10.0);
  EXPECT_EQ(reader->Settings().started, "2026-12-31 18:00:00");
  ASSERT_EQ(reader->Count(), count);
  std::vector<float> ch1, ch2;
  for (std::uint64_t i = 0; i < count; ++i) {
    EXPECT_EQ(reader->Sequence(i), 100 + i + 1);
    EXPECT_EQ(reader->Time(i), 1000.0 + i + 1);
    ASSERT_TRUE(reader->Read(i, &ch1, &ch2));
    EXPECT_EQ(ch1, Samples(i + 1, 1)) << i;
    EXPECT_EQ(ch2, Samples(i + 1, 2)) << i;
  }
}

TEST(Recording, EveryCaptureOfferedReadsBackInOrder) {
  Folder folder;
  std::string error;
  auto writer = RecordingWriter::Create(folder.File(), Settings(), 0, &error);
  ASSERT_TRUE(writer) << error;
  Recorder recorder(std::move(writer), {}, 4);
  OfferCaptures(recorder, 300);
  recorder.Stop();
  const RecorderProgress p = recorder.Progress();
  EXPECT_TRUE(p.finished);
  EXPECT_EQ(p.reason, "");
  EXPECT_EQ(p.written, 300u);
  ExpectCaptures(folder.File(), 300);
}

TEST(Recording, LimitsEndTheRecordingWithTheirReason) {
  const std::uint64_t row = 2 * kDepth * sizeof(float) + 16;
  struct LimitCase {
    const char* name;
    RecorderLimits limits;
    std::uint64_t max_bytes;
    std::uint64_t offered;
    std::uint64_t written;
    const char* reason;
  };
  const LimitCase cases[] = {
      {"count", {7, 0}, 0, 20, 7, "已达到设定采集次数"},
      // The fake clock below advances a second per capture: the fourth comes at 3 s.
      {"duration", {0, 3.0}, 0, 20, 3, "已达到设定时长"},
      {"size", {}, 11 * row + 5, 20, 11, "已达到文件大小上限"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    std::string error;
    auto writer = RecordingWriter::Create(folder.File(), Settings(), c.max_bytes, &error);
    ASSERT_TRUE(writer) << error;
    double now = 0;
    Recorder recorder(std::move(writer), c.limits, 64, [&now] { return now++; });
    OfferCaptures(recorder, c.offered);
    if (c.max_bytes > 0) {
      // The size limit is the writer's: it is reached on the writer's thread.
      for (int i = 0; i < 10000 && !recorder.Ended(); ++i) usleep(1000);
    }
    recorder.Stop();
    const RecorderProgress p = recorder.Progress();
    EXPECT_EQ(p.reason, Tr(c.reason));
    EXPECT_EQ(p.written, c.written);
    EXPECT_EQ(p.lost, 0u);
    ExpectCaptures(folder.File(), c.written);
  }
}

TEST(Recording, AFolderThatDisappearsEndsIt) {
  Folder folder;
  std::string error;
  auto writer = RecordingWriter::Create(folder.File(), Settings(), 0, &error);
  ASSERT_TRUE(writer) << error;
  const std::vector<float> ch1 = Samples(1, 1), ch2 = Samples(1, 2);
  ASSERT_TRUE(writer->Append(1, 0, ch1.data(), ch2.data()));
  std::remove(folder.File().c_str());
  ASSERT_EQ(rmdir(folder.path.c_str()), 0);
  // Appends go on until a chunk is due; that write finds the folder gone.
  bool taken = true;
  for (int k = 0; k < 2000 && taken; ++k) taken = writer->Append(2 + k, 0, ch1.data(), ch2.data());
  EXPECT_FALSE(taken);
  EXPECT_EQ(writer->Reason(), Tr("录制文件的文件夹已不存在"));
  EXPECT_FALSE(writer->Close());
}

// RLIMIT_FSIZE in a child process (SIGXFSZ ignored, so a write past it would fail with
// EFBIG): the recording ends with its reason, the child exits normally, and the file holds
// every capture the recorder counted as written.
TEST(Recording, TheProcessFileSizeLimitEndsItWithAReadableFile) {
  Folder folder;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 8u << 20;  // room for a few chunks of 1 MiB past the margin
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    auto writer = RecordingWriter::Create(folder.File(), Settings(), 0, &error);
    if (!writer) _exit(2);
    Recorder recorder(std::move(writer), {}, 4);
    OfferCaptures(recorder, 5000);
    recorder.Stop();
    const RecorderProgress p = recorder.Progress();
    const std::string line = std::to_string(p.written) + " " + p.reason;
    if (write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    _exit(0);
  }
  close(report[1]);
  std::string line;
  char chunk[256];
  for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) line.append(chunk, n);
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::size_t space = line.find(' ');
  ASSERT_NE(space, std::string::npos) << line;
  const std::uint64_t written = std::stoull(line.substr(0, space));
  EXPECT_EQ(line.substr(space + 1), Tr("已达到系统的文件大小限制"));
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, 5000u);
  ExpectCaptures(folder.File(), written);
}

TEST(Recording, AFileThatIsNoRecordingIsRefused) {
  Folder folder;
  FILE* file = std::fopen(folder.File().c_str(), "w");
  std::fputs("time_us,ch1_V\n0,1\n", file);
  std::fclose(file);
  std::string error;
  EXPECT_FALSE(RecordingReader::Open(folder.File(), &error));
  EXPECT_EQ(error, Tr("不是 HDF5 文件"));
}

}  // namespace
}  // namespace velmax
