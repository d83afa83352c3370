// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary received bytes to the reply parser under the register of each request the
// program makes, in one read and cut in two, and hands exact-size copies straight to
// DispatchFrame and DispatchReply: no decode may read past its frame or write past a buffer,
// and the parser's counts stay in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "link/device_state.h"
#include "link/reply_parser.h"
#include "link/reply_view.h"
#include "link/request_builder.h"
#include "link/rx_buffer.h"

namespace {

using namespace velmax;

class NullSink : public FrameSink {
 public:
  void SendFrame(const std::uint8_t*, std::size_t) override {}
  void BroadcastFrame(const std::uint8_t*, std::size_t) override {}
};

class CountingView : public ReplyView {
 public:
  void ShowStatus(const DeviceStatus&) override { ++shown; }
  void ShowRawReadings(const DeviceStatus&) override { ++shown; }
  void ShowSearchReply(const DeviceStatus& state) override {
    if (state.DeviceCount < 1 || state.DeviceCount > kDeviceTableSize) std::abort();
  }
  void AddCalibLine(const std::string& line) override { lines += line.size(); }
  void AddSystemLine(const std::string& line) override { lines += line.size(); }
  std::size_t shown = 0;
  std::size_t lines = 0;
};

// Built once: the wave buffers are 2 MB and the fuzzer runs millions of inputs.
struct Harness {
  NullSink sink;
  ExchangeInFlight in_flight;
  RequestBuilder builder{sink, in_flight};
  DeviceState state;
  CountingView view;
  RxBuffer rx;
  ReplyParser parser{in_flight, state, view, rx};
};

struct Request {
  std::uint16_t reg;
  std::uint16_t count;
};
constexpr Request kRequests[] = {{0x0008, 24},  {0x0040, 18},   {0xC000, 232},
                                 {0xFF00, 21},  {0x2000, 512},  {0x21FF, 512},
                                 {0x4003, 512}, {0x2000, 2000}, {0x0143, 1}};

void Feed(Harness& h, const std::uint8_t* bytes, std::size_t n) {
  h.rx.Append(bytes, n);
  h.parser.ParseReceived();
  if (h.rx.RxLength < 0 || h.rx.RxLength > static_cast<int>(RxBuffer::kCapacity)) std::abort();
  if (h.state.DeviceCount < 0 || h.state.DeviceCount > kDeviceTableSize) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness h;
  // A table near full now and then, so the limit of 200 is reached.
  h.state.DeviceCount = size % 7 == 0 ? kDeviceTableSize - 1 : 0;
  const std::size_t cut = size ? data[size - 1] % size : 0;

  // Echo-shaped answers are awaited too: a write, a firmware block, a Lua command.
  const std::uint8_t block[512] = {};
  h.builder.Request06H(0x0143, 1);
  h.rx.RxLength = 0;
  Feed(h, data, size);
  h.builder.Request15H(0x0C, 3, 512, 512, block);
  h.rx.RxLength = 0;
  Feed(h, data, size);
  h.parser.ParseReceived(true);

  for (const Request& r : kRequests) {
    h.builder.Request03H(r.reg, r.count);
    h.rx.RxLength = 0;
    Feed(h, data, size);
    h.rx.RxLength = 0;
    Feed(h, data, cut);
    Feed(h, data + cut, size - cut);
    // The inter-byte gap: what is left is judged and nothing of it stays.
    h.parser.ParseReceived(true);
    if (h.rx.RxLength != 0) std::abort();

    // Exact-size copy, so that any read beyond the frame is caught.
    std::unique_ptr<std::uint8_t[]> frame(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(frame.get(), data, size);
    h.parser.DispatchFrame(frame.get(), size);
    h.parser.DispatchReply(frame.get(), size);
  }
  return 0;
}
