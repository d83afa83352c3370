// SPDX-License-Identifier: GPL-3.0-or-later
// The atomic write under a writer killed at any moment: the target is always one whole
// version, and the parts a killed writer leaves are gone after the next write; a part that a
// live writer holds, or a name that is not one of ours, is never touched.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.h"

namespace velmax {
namespace {

using atomic_file_detail::Temporary;

struct TempDir {
  TempDir() {
    char pattern[] = "/tmp/velmax-atomic-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() {
    for (const std::string& name : Entries()) {
      const std::string full = path + "/" + name;
      if (rmdir(full.c_str()) != 0) unlink(full.c_str());
    }
    rmdir(path.c_str());
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string path;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// One version of the file: every byte the same letter, always the same size.
constexpr std::size_t kVersionBytes = 2 << 20;
bool IsOneWholeVersion(const std::string& bytes) {
  return bytes.size() == kVersionBytes &&
         std::all_of(bytes.begin(), bytes.end(), [&](char c) { return c == bytes[0]; });
}

class AtomicWriteKilled : public ::testing::TestWithParam<Temporary> {};

// A child saves app.ini over and over and is killed at a moment that varies from round to
// round: after each kill app.ini is one whole version and at most the killed writer's own
// part lies beside it; the next save leaves app.ini alone.
TEST_P(AtomicWriteKilled, LeavesOneWholeVersionAndNoPartsAfterTheNextSave) {
  TempDir dir;
  const std::string path = dir.path + "/app.ini";
  ASSERT_EQ(
      atomic_file_detail::WriteFileAtomically(path, std::string(kVersionBytes, 'a'), GetParam()),
      "");
  std::mt19937 random(20);
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned version = 0;; ++version) {
        atomic_file_detail::WriteFileAtomically(
            path, std::string(kVersionBytes, static_cast<char>('b' + version % 24)), GetParam());
      }
    }
    // Two saves seen, then a kill somewhere within the next few milliseconds of its work.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int saves = 0;
    for (ino_t seen = InodeOf(path); saves < 2 && std::chrono::steady_clock::now() < deadline;) {
      const ino_t now = InodeOf(path);
      if (now != seen && now != 0) {
        seen = now;
        ++saves;
      }
      std::this_thread::yield();
    }
    const auto kill_at =
        std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 20000);
    while (std::chrono::steady_clock::now() < kill_at) std::this_thread::yield();
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(saves, 2) << "the child did not save within the deadline";

    EXPECT_TRUE(IsOneWholeVersion(ReadAll(path))) << "round " << round;
    const std::vector<std::string> entries = dir.Entries();
    EXPECT_LE(entries.size(), 2u) << "parts of earlier writers were left, round " << round;
  }
  ASSERT_EQ(WriteFileAtomically(path, std::string(kVersionBytes, 'z')), "");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"app.ini"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicWriteKilled,
                         ::testing::Values(Temporary::kUnnamedFirst, Temporary::kNamedOnly,
                                           Temporary::kUnnamedRefused),
                         [](const ::testing::TestParamInfo<Temporary>& info) {
                           switch (info.param) {
                             case Temporary::kUnnamedFirst:
                               return "Unnamed";
                             case Temporary::kNamedOnly:
                               return "Named";
                             case Temporary::kUnnamedRefused:
                               return "UnnamedRefused";
                           }
                           return "";
                         });

TEST(WriteFileAtomically, RemovesOnlyTheStalePartsOfItsOwnTarget) {
  for (const Temporary temporary :
       {Temporary::kUnnamedFirst, Temporary::kNamedOnly, Temporary::kUnnamedRefused}) {
    TempDir dir;
    const std::string path = dir.path + "/app.ini";
    const auto make = [&](const std::string& name) {
      std::ofstream(dir.path + "/" + name) << "stale";
    };
    make("app.ini.0badf00d.part");  // a killed writer's: removed
    make("app.ini.1234abcd.part");  // a live writer's, held below: kept
    const std::vector<std::string> not_ours = {"app.ini.0BADF00D.part",  "app.ini.part",
                                               "app.ini.123.part",       "other.ini.0badf00d.part",
                                               "app.ini.0badf00d.partx", "xapp.ini.0badf00d.part"};
    for (const std::string& name : not_ours) make(name);
    ASSERT_EQ(mkdir((dir.path + "/app.ini.deadbeef.part").c_str(), 0755), 0);
    const int live = open((dir.path + "/app.ini.1234abcd.part").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);

    ASSERT_EQ(atomic_file_detail::WriteFileAtomically(path, "[Main]\n", temporary), "");
    close(live);

    std::vector<std::string> expected = not_ours;
    expected.push_back("app.ini");
    expected.push_back("app.ini.1234abcd.part");
    expected.push_back("app.ini.deadbeef.part");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Entries(), expected);
    EXPECT_EQ(ReadAll(path), "[Main]\n");
  }
}

// Where the file system refuses unnamed files (FAT, some network file systems) the write
// falls back to a named part: the file is written all the same, and no part stays.
TEST(WriteFileAtomically, FallsBackToANamedPartWhereUnnamedFilesAreRefused) {
  TempDir dir;
  const std::string path = dir.path + "/capture.csv";
  ASSERT_EQ(atomic_file_detail::WriteFileAtomically(path, "first\n", Temporary::kUnnamedRefused),
            "");
  ASSERT_EQ(atomic_file_detail::WriteFileAtomically(path, "second\n", Temporary::kUnnamedRefused),
            "");
  EXPECT_EQ(ReadAll(path), "second\n");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"capture.csv"});
}

// A loop of links cannot be followed: refused with the system's reason, the links kept as
// they were (never a regular file put in place of one).
TEST(WriteFileAtomically, RefusesALoopOfLinks) {
  TempDir dir;
  const std::string a = dir.path + "/a.csv";
  const std::string b = dir.path + "/b.csv";
  ASSERT_EQ(symlink(b.c_str(), a.c_str()), 0);
  ASSERT_EQ(symlink(a.c_str(), b.c_str()), 0);
  EXPECT_EQ(WriteFileAtomically(a, "bytes\n"), std::strerror(ELOOP));
  struct stat info {};
  ASSERT_EQ(lstat(a.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.csv", "b.csv"}));
}

}  // namespace
}  // namespace velmax
