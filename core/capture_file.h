// SPDX-License-Identifier: GPL-3.0-or-later
// A capture file read back as the capture it was written from: the comment lines give the
// rate, depth, mode and ranges by the window's items, the header which channels were drawn,
// and the rows their samples. Only files as CaptureCsvText writes them are taken, so that
// writing the capture again gives the same bytes; any other file is refused naming its line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/capture_csv.h"

namespace velmax {

struct CaptureFile {
  CaptureCsvInfo info;
  std::vector<float> ch1;  // info.sample_count samples when the file has a CH1 column
  std::vector<float> ch2;
  bool has_ch1 = false;
  bool has_ch2 = false;

  CaptureCsvChannels Channels() const {
    return {has_ch1 ? ch1.data() : nullptr, has_ch2 ? ch2.data() : nullptr};
  }
};

// Files larger than this are no capture of ours (the deepest capture takes about 10 MB).
constexpr std::size_t kMaxCaptureFileBytes = 64u * 1024u * 1024u;

// Reads a capture file; an empty string on success, else what is wrong and on which line.
std::string ReadCaptureFile(std::string_view text, CaptureFile& file);

}  // namespace velmax
