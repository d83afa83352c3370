// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a path chosen by the user is a file the program can read: a folder, a device or a
// missing file is refused with its reason before anything is sent.
#pragma once

#include <string>

namespace velmax {

// Empty when `path` is a readable regular file; otherwise why it is not.
std::string UnreadableFileReason(const std::string& path);

}  // namespace velmax
