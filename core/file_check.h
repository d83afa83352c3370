// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a path chosen by the user is a file the program can read or write: a folder, a pipe,
// a device or a missing file is refused with its reason before anything is opened or sent.
#pragma once

#include <string>

namespace velmax {

// Empty when `path` is a readable regular file; otherwise why it is not. Only the type is
// looked at before anything is opened: a pipe or a device would block the caller in open().
std::string UnreadableFileReason(const std::string& path);

// Empty when `path` is missing or a regular file, so that writing may create or replace it;
// otherwise why it is not (a folder, a pipe, a device).
std::string UnwritableFileReason(const std::string& path);

}  // namespace velmax
