// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace velmax {
namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// Writes all of `bytes` to `fd`; 0, or the system's error number.
int WriteAll(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes straight into an existing node that is not a regular file. No terminal it may be
// becomes the program's controlling one.
std::string WriteInto(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return SystemReason(errno);
  if (const int error = WriteAll(fd, bytes)) {
    ::close(fd);
    return SystemReason(error);
  }
  if (::close(fd) != 0) return SystemReason(errno);
  return {};
}

// A writer holds an exclusive lock on its part for as long as the part has a name, so a part
// whose lock can be taken belongs to a writer that is gone.
void Hold(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `<name>.` eight lowercase hex digits `.part`: the only names this writer gives its parts.
bool IsPartOf(const std::string& entry, const std::string& name) {
  constexpr std::size_t kHexDigits = 8;
  constexpr std::string_view kSuffix = ".part";
  if (entry.size() != name.size() + 1 + kHexDigits + kSuffix.size()) return false;
  if (entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '.') return false;
  for (std::size_t i = name.size() + 1; i < name.size() + 1 + kHexDigits; ++i) {
    const char c = entry[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return entry.compare(entry.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

// Removes the parts of `path` left by writers that were killed before their rename. A part a
// live writer holds is left alone; so is anything that is not a regular file.
void RemoveStaleParts(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string name = NameOf(path);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsPartOf(entry->d_name, name)) continue;
    const int fd =
        ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

std::string NewPartName(const std::string& path, std::random_device& entropy) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(entropy()));
  return path + suffix;
}

// A part named from the start, locked before anything is written into it. Returns the
// descriptor, or -1 with errno set.
int OpenNamedPart(const std::string& path, std::string* part) {
  std::random_device entropy;
  for (int attempt = 0; attempt < 16; ++attempt) {
    *part = NewPartName(path, entropy);
    const int fd = ::open(part->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    Hold(fd);
    // Another writer's sweep may have removed the part between its creation and the lock.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file `fd` a part name beside `path`; false when the system cannot.
bool LinkUnnamed(int fd, const std::string& path, std::string* part) {
  char proc_path[40];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  std::random_device entropy;
  for (int attempt = 0; attempt < 16; ++attempt) {
    *part = NewPartName(path, entropy);
    if (::linkat(AT_FDCWD, proc_path, AT_FDCWD, part->c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

namespace atomic_file_detail {

std::string WriteFileAtomically(const std::string& requested, std::string_view bytes,
                                Temporary temporary) {
  if (requested.empty()) return "no file name";
  // A link is followed, so that the file it names is replaced and the link stays.
  std::string path = requested;
  struct stat existing {};
  if (::lstat(requested.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
    if (char* target = ::realpath(requested.c_str(), nullptr)) {
      path = target;
      std::free(target);
    }
  }
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  // A loop of links (or a folder on the way that may not be searched) is not a missing file:
  // writing there would put a regular file in place of the link.
  if (!exists && errno != ENOENT) return SystemReason(errno);
  const bool replacing = exists && S_ISREG(existing.st_mode);
  // A device, a FIFO or a socket is written into: a rename would replace the node itself (a
  // file named /dev/null in place of the device). A folder keeps to the rename, which refuses.
  if (exists && !replacing && !S_ISDIR(existing.st_mode)) return WriteInto(path, bytes);
  RemoveStaleParts(path);

  // The new file is made in the target's folder, so that the rename stays within one file
  // system. Unnamed, a writer killed while writing leaves nothing.
  int fd = -1;
  bool named = false;
  std::string part;
  if (temporary != Temporary::kNamedOnly) {
    if (temporary == Temporary::kUnnamedRefused) {
      errno = EOPNOTSUPP;  // as FAT or a network file system answers
    } else {
      fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
    // Refused by the file system (or by a kernel that does not know the flag): a named part.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return SystemReason(errno);
    }
  }
  if (fd < 0) {
    fd = OpenNamedPart(path, &part);
    if (fd < 0) return SystemReason(errno);
    named = true;
  }

  auto fail = [&](int error) {
    if (named) ::unlink(part.c_str());
    ::close(fd);
    return SystemReason(error);
  };
  if (const int error = WriteAll(fd, bytes)) return fail(error);
  // A replaced file keeps its permissions; a new one has what the mask leaves of 0666.
  if (replacing && ::fchmod(fd, existing.st_mode & 07777) != 0) return fail(errno);
  if (::fsync(fd) != 0) return fail(errno);
  if (!named) {
    // Locked before it has a name, so that no sweep takes it for a dead writer's.
    Hold(fd);
    if (!LinkUnnamed(fd, path, &part)) {
      // No /proc, or a file system that cannot link it: written again under a name.
      ::close(fd);
      return WriteFileAtomically(requested, bytes, Temporary::kNamedOnly);
    }
    named = true;
  }
  if (::rename(part.c_str(), path.c_str()) != 0) return fail(errno);
  // The lock goes with the descriptor, after the part's name has gone.
  if (::close(fd) != 0) return SystemReason(errno);
  return {};
}

}  // namespace atomic_file_detail

std::string WriteFileAtomically(const std::string& path, std::string_view bytes) {
  return atomic_file_detail::WriteFileAtomically(path, bytes,
                                                 atomic_file_detail::Temporary::kUnnamedFirst);
}

}  // namespace velmax
