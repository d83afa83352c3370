// SPDX-License-Identifier: GPL-3.0-or-later
// The two files a user opens, on any bytes: the capture file of "打开波形" and the setup file
// of "打开". Reading never reads past the input; what is taken is written back as a file that
// reads as the same capture or setup.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/capture_file.h"
#include "core/setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exact-size copy, so that any read beyond the input is caught.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  velmax::CaptureFile file;
  if (velmax::ReadCaptureFile(std::string_view(bytes.data(), bytes.size()), file).empty()) {
    const std::string written = velmax::CaptureCsvText(file.info, file.Channels());
    velmax::CaptureFile again;
    if (!velmax::ReadCaptureFile(written, again).empty()) std::abort();
    if (velmax::CaptureCsvText(again.info, again.Channels()) != written) std::abort();
  }
  velmax::SetupValues setup;
  if (velmax::ParseSetup(std::string_view(bytes.data(), bytes.size()), setup).empty()) {
    velmax::SetupValues again;
    if (!velmax::ParseSetup(velmax::SetupText(setup), again).empty() || !(again == setup)) {
      std::abort();
    }
  } else if (!setup.Empty()) {
    std::abort();  // a refused file gives nothing
  }
  return 0;
}
