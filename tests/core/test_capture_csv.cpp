// SPDX-License-Identifier: GPL-3.0-or-later
// The capture file: every float back bit for bit, the comment lines and header, the times of
// the rate the capture was taken with, and writes that never leave a partial file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "core/capture_csv.h"

namespace velmax {
namespace {

// Formats sample arrays with CaptureCsvText, parses the text again with ParseCaptureCsv, and
// separately drives WriteFileAtomically on real files, links, folders and a FIFO. Floats are
// compared through Bits, because == would take -0.0 for 0.0. AwkwardSamples supplies the hard
// values, while TempDir gives each file test a folder of its own, and its entries afterwards show
// whether anything was left behind. The locale is the one process-wide setting a test changes, and
// it is put back.
std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Values that need all nine digits, extremes, subnormals and signed zero, then random bits.
std::vector<float> AwkwardSamples(std::size_t count, std::uint32_t seed) {
  std::vector<float> samples = {0.1f,
                                -0.0f,
                                1.0f / 3.0f,
                                16777217.0f,
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::lowest(),
                                std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::denorm_min(),
                                3.4028232e38f,
                                1.17549421e-38f,
                                -13.7999992f,
                                123456.789f};
  // The same seed gives the same samples on each run. The two channels use different seeds, so
  // beyond the shared fixed values a swap of channels would show.
  std::mt19937 random(seed);
  while (samples.size() < count) {
    const std::uint32_t bits = random();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // Random bits can also form an infinity or a NaN; those are dropped and drawn again, so the
    // loop runs until enough finite values are found.
    if (std::isfinite(value)) samples.push_back(value);
  }
  // Has an effect only when count is smaller than the fixed list, which is then cut short.
  samples.resize(count);
  return samples;
}

// Owns a fresh folder from construction to destruction. Do not copy it: each copy's destructor
// would empty and remove the same folder.
struct TempDir {
  TempDir() {
    // mkdtemp writes the unique name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/velmax-csv-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = path + "/" + name;
        // rmdir succeeds only on an empty folder; files, links and FIFOs fall through to unlink,
        // which removes a link and not its target. Cleaning goes one level deep, so a test must
        // not leave a filled subfolder.
        if (rmdir(full.c_str()) != 0) unlink(full.c_str());
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  }
  // Names come in the order readdir yields them, unsorted. That suffices while the tests expect a
  // single entry; comparing several would need a sort first.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(dir);
    }
    return names;
  }
  std::string path;
};

// A file that cannot be opened reads as an empty string, so compare with non-empty contents to
// notice a missing file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CaptureCsv, EveryFloatReadsBackBitForBitWithCommentsAndHeader) {
  const auto ch1 = AwkwardSamples(1024, 1);
  const auto ch2 = AwkwardSamples(1024, 2);
  CaptureCsvInfo info;
  info.sample_rate_index = 16;  // "20M": 0.05 us per sample
  info.sample_count = 1024;
  info.ch1_range_index = 2;
  info.ch2_range_index = 7;
  info.local_time = "2026-12-31 09:41:07";
  const std::string text = CaptureCsvText(info, {ch1.data(), ch2.data()});

  CaptureCsvTable table;
  ASSERT_EQ(ParseCaptureCsv(text, table), "");
  // The parser hands comments over without their leading "# ". The mode and current_range lines
  // come from the defaults of CaptureCsvInfo, as the test sets neither.
  const std::vector<std::string> comments = {"Velmax capture",
                                             "local_time: 2026-12-31 09:41:07",
                                             "sample_rate: 20M (20000000 samples/s)",
                                             "depth: 1K (1024 samples per channel)",
                                             "mode: 示波器",
                                             "ch1_range: ±3.2V",
                                             "ch2_range: ±100mV",
                                             "current_range: 120mA"};
  EXPECT_EQ(table.comments, comments);
  EXPECT_EQ(table.columns, (std::vector<std::string>{"time_us", "ch1_V", "ch2_V"}));
  ASSERT_EQ(table.time_us.size(), 1024u);
  ASSERT_EQ(table.values.size(), 2u);
  for (std::size_t i = 0; i < 1024; ++i) {
    // ASSERT stops at the first differing row instead of reporting up to 1024 of them.
    ASSERT_EQ(Bits(table.values[0][i]), Bits(ch1[i])) << "CH1 row " << i;
    ASSERT_EQ(Bits(table.values[1][i]), Bits(ch2[i])) << "CH2 row " << i;
  }
  // Times as decimal text a reader expects: 0.05 us steps up to 51.15 us.
  EXPECT_NE(text.find("\n0.15,"), std::string::npos);
  EXPECT_NE(text.find("\n51.15,"), std::string::npos);
  EXPECT_DOUBLE_EQ(table.time_us[1023], 51.15);
  EXPECT_NE(text.find("\n0,0.100000001,"), std::string::npos);  // 0.1f with nine digits
}

TEST(CaptureCsv, HeaderNamesTheDrawnChannelsInTheirUnits) {
  const std::vector<float> samples = {1.5f, -2.25f};
  struct Case {
    int mode;
    bool ch1;
    bool ch2;
    const char* header;
    const char* first_row;
  };
  // Mode 1 turns only CH1 into milliamperes; CH2 stays in volts in each mode listed.
  const Case cases[] = {
      {0, true, true, "time_us,ch1_V,ch2_V", "0,1.5,1.5"},
      {1, true, true, "time_us,ch1_mA,ch2_V", "0,1.5,1.5"},
      {0, true, false, "time_us,ch1_V", "0,1.5"},
      {1, true, false, "time_us,ch1_mA", "0,1.5"},
      {2, false, true, "time_us,ch2_V", "0,1.5"},
  };
  for (const Case& c : cases) {
    CaptureCsvInfo info;
    info.sample_rate_index = 0;  // "100": 10000 us per sample
    info.sample_count = 2;
    info.measuring_mode = c.mode;
    // A null pointer marks a channel that is not drawn: it gets no column at all, not an empty
    // one.
    const CaptureCsvChannels channels{c.ch1 ? samples.data() : nullptr,
                                      c.ch2 ? samples.data() : nullptr};
    EXPECT_EQ(CaptureCsvHeader(info, channels), c.header);
    const std::string text = CaptureCsvText(info, channels);
    // Joining the pieces also checks that the first row directly follows the header and that the
    // second row's time is 10000, one step at 100 samples/s.
    const std::string rows = std::string(c.header) + "\n" + c.first_row + "\n10000,";
    EXPECT_NE(text.find(rows), std::string::npos) << text;
  }
}

TEST(CaptureCsv, DecimalPointWhateverTheLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because the string setlocale returns may be overwritten by the next call to it.
  const std::string saved = previous != nullptr ? previous : "C";
  // Either locale will do, as both write 2.5 as "2,5", which in a CSV row would read as two
  // fields. A failed setlocale changes nothing, so the skip has nothing to restore.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  const std::vector<float> samples = {2.5f};
  CaptureCsvInfo info;
  info.sample_rate_index = 16;
  info.sample_count = 1;
  const std::string text = CaptureCsvText(info, {samples.data(), nullptr});
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_NE(text.find("\n0,2.5\n"), std::string::npos) << text;
}

TEST(CaptureCsv, TimesFollowTheRateItem) {
  // Exact equality is meant: in doubles 3 * 0.05 gives 0.15000000000000002, so multiplying by a
  // rounded step would fail where 3 / 20 passes.
  EXPECT_EQ(SampleTimeUs(3, 16), 0.15);          // 20M
  EXPECT_EQ(SampleTimeUs(1023, 12), 1023.0);     // 1M
  EXPECT_EQ(SampleTimeUs(7, 0), 70000.0);        // 100
  EXPECT_EQ(SampleTimeUs(262143, 15), 26214.3);  // 10M
}

TEST(CaptureCsv, ParseNamesWhatIsWrong) {
  CaptureCsvTable table;
  EXPECT_EQ(ParseCaptureCsv("# only a comment\n", table), "no header line");
  EXPECT_EQ(ParseCaptureCsv("t,ch1_V\n", table), "line 1: no time_us header");
  EXPECT_EQ(ParseCaptureCsv("time_us,ch1_V\n0,1\n1\n", table), "line 3: wrong number of fields");
  EXPECT_EQ(ParseCaptureCsv("time_us,ch1_V\n0,1,5\n", table), "line 2: wrong number of fields");
  EXPECT_EQ(ParseCaptureCsv("time_us,ch1_V\n0,x\n", table), "line 2: value is not a number");
}

TEST(WriteFileAtomically, ReplacesTheFileWhole) {
  TempDir dir;
  const std::string path = dir.path + "/capture.csv";
  // The first text is longer than the second, so overwriting in place without truncation would
  // leave its tail behind "new".
  ASSERT_EQ(WriteFileAtomically(path, "old contents that are longer\n"), "");
  ASSERT_EQ(WriteFileAtomically(path, "new\n"), "");
  EXPECT_EQ(ReadAll(path), "new\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"capture.csv"});
}

TEST(WriteFileAtomically, KeepsPermissionsAndFollowsALink) {
  TempDir dir;
  const std::string path = dir.path + "/shared.csv";
  ASSERT_EQ(WriteFileAtomically(path, "one\n"), "");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(WriteFileAtomically(path, "two\n"), "");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission, set-ID and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  const std::string link = dir.path + "/latest.csv";
  // The relative target resolves against the link's own folder, not the working directory of the
  // test.
  ASSERT_EQ(symlink("shared.csv", link.c_str()), 0);
  ASSERT_EQ(WriteFileAtomically(link, "three\n"), "");
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadAll(path), "three\n");
}

// A FIFO stands for every node that is not a file (a device, a terminal): the data goes into
// it and the node stays. More than a pipe holds, so that the write comes in parts.
TEST(WriteFileAtomically, WritesIntoAFifoAndLeavesItInPlace) {
  TempDir dir;
  const std::string fifo = dir.path + "/capture.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string bytes(300 * 1024, '\0');
  std::mt19937 random(3);
  // Seeded random letters make a lost, repeated or reordered chunk show up in the comparison.
  for (char& byte : bytes) byte = static_cast<char>('a' + random() % 26);

  // Opened here, without blocking, so that the writer's open does not wait for the thread; a
  // writer that never opens the FIFO shows as a reader that times out, not as a hang.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string received;
  std::thread reading([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd fd{reader, POLLIN, 0};
      // Poll must come before read: on a FIFO that no writer has opened yet, read returns 0, which
      // the loop below takes for the end. The timeout is what remains of the 20 seconds for the
      // whole transfer, not a fresh wait per chunk.
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) return;
      char chunk[8192];
      const ssize_t n = read(reader, chunk, sizeof chunk);
      if (n == 0) return;  // the writer closed its end
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
    }
  });
  const std::string result = WriteFileAtomically(fifo, bytes);
  // The thread appends to received and reads from the descriptor, so it has to finish before
  // either is used or closed here.
  reading.join();
  close(reader);
  EXPECT_EQ(result, "");
  // Compared inside EXPECT_TRUE so that a failure prints two sizes and not 300 KiB of letters.
  EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
  struct stat info {};
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"capture.fifo"});
}

TEST(WriteFileAtomically, FailureSaysWhyAndLeavesNoFile) {
  TempDir dir;
  // A missing folder: nothing can be created.
  EXPECT_EQ(WriteFileAtomically(dir.path + "/missing/capture.csv", "x"), std::strerror(ENOENT));
  // The name of a folder: the data is written beside it, the rename fails, nothing is left.
  const std::string folder = dir.path + "/taken";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(WriteFileAtomically(folder, "data"), std::strerror(EISDIR));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken"});
  EXPECT_EQ(WriteFileAtomically("", "x"), "no file name");
}

}  // namespace
}  // namespace velmax
