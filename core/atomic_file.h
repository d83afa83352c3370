// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the program writes a whole file: the settings, the capture file, the readout log,
// the simulator's image and state files, the command line's output.
#pragma once

#include <string>
#include <string_view>

namespace velmax {

// Writes `bytes` to a new file beside `path` and renames it over `path`, so that a failed or
// interrupted write never leaves a partial file. The new file has no name while it is written
// (O_TMPFILE) where the file system allows; it gets a part name `<name>.XXXXXXXX.part` only for
// the moment before the rename. A writer killed at that moment, or anywhere on a file system
// without unnamed files, leaves its part behind: each write first removes the parts of `path`
// that no live writer holds. A file it replaces keeps its permissions; a symbolic link is
// followed and stays; a path the system cannot follow (a loop of links, a folder it may not
// search) is refused with its reason, never replaced. An existing target that is neither a regular
// file nor a folder (a device, a FIFO) is written into directly instead, so that the node stays.
// Returns an empty string on success, else why it failed (the system's reason).
std::string WriteFileAtomically(const std::string& path, std::string_view bytes);

namespace atomic_file_detail {

// How the new file is made: unnamed first (falling back to a named part where the file system
// refuses), or named from the start, as on a file system without unnamed files. Refused: the
// unnamed file is asked for and answered as a file system without them answers (FAT, some
// network file systems), so that the fallback itself runs.
enum class Temporary { kUnnamedFirst, kNamedOnly, kUnnamedRefused };
std::string WriteFileAtomically(const std::string& path, std::string_view bytes,
                                Temporary temporary);

}  // namespace atomic_file_detail
}  // namespace velmax
