// SPDX-License-Identifier: GPL-3.0-or-later
// velmax-cli record under the process's file size limit (ulimit -f, SIGXFSZ ignored so that
// a write past it would fail with EFBIG), against norvane-sim: the recording ends with a
// line that says why, the exit status is a failure of the file's, and the file reads back
// with every capture the summary counted, in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/recording_file.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_process.h"

namespace {

using velmax::testing::CliResult;
using velmax::testing::RunProcess;
using velmax::testing::SimProcess;

constexpr int kExitFileNotWritten = 6;

TEST(CliRecord, TheProcessFileSizeLimitEndsItWithItsReasonAndAReadableFile) {
  SimProcess sim({});
  ASSERT_NE(sim.Port(), 0);
  const std::string file =
      std::string(::testing::TempDir()) + "velmax_cli_limit_" + std::to_string(getpid()) + ".h5";
  // ulimit -f counts 512-byte blocks in the POSIX shell: 8 MiB, room for a few chunks.
  const CliResult result = RunProcess(
      "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 16384 && exec \"$@\"", "sh", VELMAX_CLI_PATH,
                  "--udp", "127.0.0.1:" + std::to_string(sim.Port()), "--lang", "en", "record",
                  "--count", "100000", "--depth", "1K", "-o", file});
  EXPECT_EQ(result.exit_code, kExitFileNotWritten) << result.err;
  EXPECT_NE(result.err.find("velmax-cli: record: Recording ended: the system's file size limit "
                            "(ulimit -f) was reached"),
            std::string::npos)
      << result.err;
  // The summary's count is what the file holds.
  const std::size_t at = result.err.rfind("Written ");
  ASSERT_NE(at, std::string::npos) << result.err;
  const unsigned long long written = std::stoull(result.err.substr(at + 8));
  EXPECT_GT(written, 0u);

  std::string error;
  const auto reader = velmax::RecordingReader::Open(file, &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->Count(), written);
  for (std::uint64_t i = 1; i < reader->Count(); ++i) {
    ASSERT_EQ(reader->Sequence(i), reader->Sequence(i - 1) + 1) << i;
  }
  std::vector<float> ch1, ch2;
  EXPECT_TRUE(reader->Read(reader->Count() - 1, &ch1, &ch2));
  EXPECT_EQ(ch1.size(), 1024u);
  std::remove(file.c_str());
}

}  // namespace
