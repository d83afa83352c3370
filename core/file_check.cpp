// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/file_check.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/language.h"

namespace velmax {

std::string UnreadableFileReason(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) return error.message();
  if (fs::is_directory(status)) return Tr("是文件夹，不是文件");
  if (!fs::is_regular_file(status)) return Tr("不是普通文件");
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) return errno != 0 ? std::strerror(errno) : Tr("无法读取");
  return {};
}

std::string UnwritableFileReason(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) return Tr("是文件夹，不是文件");
  if (status.type() == fs::file_type::not_found) return {};
  if (error) return error.message();
  if (!fs::is_regular_file(status)) return Tr("不是普通文件");
  return {};
}

}  // namespace velmax
