// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/atomic_file.h"

#include <fcntl.h>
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

}  // namespace

namespace {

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

}  // namespace

std::string WriteFileAtomically(const std::string& requested, std::string_view bytes) {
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
  const bool replacing = exists && S_ISREG(existing.st_mode);
  // A device, a FIFO or a socket is written into: a rename would replace the node itself (a
  // file named /dev/null in place of the device). A folder keeps to the rename, which refuses.
  if (exists && !replacing && !S_ISDIR(existing.st_mode)) return WriteInto(path, bytes);
  // A fresh name beside the target, so that the rename stays within one file system.
  std::random_device entropy;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(entropy()));
    temporary = path + suffix;
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return SystemReason(errno);
  }
  if (fd < 0) return SystemReason(EEXIST);

  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return SystemReason(error);
  };
  if (const int error = WriteAll(fd, bytes)) return fail(error);
  // A replaced file keeps its permissions.
  if (replacing && ::fchmod(fd, existing.st_mode & 07777) != 0) return fail(errno);
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return SystemReason(error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return SystemReason(error);
  }
  return {};
}

}  // namespace velmax
