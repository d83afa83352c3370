// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting the serial byte stream into requests, with time driven by hand.
#include <gtest/gtest.h>

#include "link/request_builder.h"
#include "sim/request_framer.h"
#include "tests/support/recording_sink.h"

namespace norvane {
namespace {

// Builds request frames with the host's RequestBuilder, records them in a RecordingSink and feeds
// the bytes to a RequestFramer. Stream joins the frames with nothing between them, so the framer
// has to find each boundary itself. Time is just the millisecond value handed to Append and Next,
// so silence on the line is tested without waiting.
std::vector<std::uint8_t> Stream(const std::vector<velmax::testing::RecordedFrame>& frames) {
  std::vector<std::uint8_t> bytes;
  for (const auto& frame : frames)
    bytes.insert(bytes.end(), frame.bytes.begin(), frame.bytes.end());
  return bytes;
}

TEST(SimRequestFramer, CutsEveryRequestKindOutOfOneStreamWhateverTheChunks) {
  velmax::testing::RecordingSink sink;
  velmax::ExchangeInFlight in_flight;
  velmax::RequestBuilder host(sink, in_flight);
  // 128 registers are 256 bytes of data, one more than a byte count of 8 bits can hold, so the
  // framer cannot rely on that byte for this 10H frame.
  const std::uint16_t words[128] = {};
  host.Request03H(0x0008, 24);
  host.Request10H(0xC000, 128, words);
  host.Request0FH(0, 10, words);
  const std::string text(300, 'a');  // the low 8 bits of its length are not in the frame
  host.Request65H(reinterpret_cast<const std::uint8_t*>(text.data()), 300);
  host.Request64H(3, 0, 3, reinterpret_cast<const std::uint8_t*>("abc"));
  const std::vector<std::uint8_t> area(512, 0x5A);
  host.Request15H(0x0C, 7, 512, 100, area.data());
  host.Request06H(0x021C, 1);
  const auto frames = sink.Frames();
  const std::vector<std::uint8_t> stream = Stream(frames);

  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, stream.size()}) {
    SCOPED_TRACE(chunk);
    RequestFramer framer;
    std::vector<std::vector<std::uint8_t>> cut;
    std::vector<std::uint8_t> frame;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      // The last chunk is cut to what is left. Next is then called until it fails, because one
      // chunk can complete several frames.
      framer.Append(stream.data() + at, std::min(chunk, stream.size() - at), 1000);
      while (framer.Next(&frame, 1000)) cut.push_back(frame);
    }
    ASSERT_EQ(cut.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(cut[i], frames[i].bytes);
  }
}

TEST(SimRequestFramer, SkipsGarbageAndForgetsAStalePartialFrame) {
  velmax::testing::RecordingSink sink;
  velmax::ExchangeInFlight in_flight;
  velmax::RequestBuilder host(sink, in_flight);
  host.Request06H(0x0143, 1);
  const std::vector<std::uint8_t> good = sink.Frames()[0].bytes;

  RequestFramer framer;
  // From the third byte on, 0x01 0x06 and six more bytes have the shape of a whole 06H request
  // without a valid CRC. The framer must pass over them and still find the good frame behind.
  std::vector<std::uint8_t> noise = {0x00, 0xFF, 0x01, 0x06, 0x13, 0x37, 0x00, 0x00, 0x00, 0x00};
  noise.insert(noise.end(), good.begin(), good.end());
  framer.Append(noise.data(), noise.size(), 1000);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(framer.Next(&frame, 1000));
  EXPECT_EQ(frame, good);

  // Half a frame, then silence beyond the gap limit: the half is dropped.
  framer.Append(good.data(), 4, 2000);
  EXPECT_FALSE(framer.Next(&frame, 2000));
  // One millisecond past the limit. If the four old bytes were kept, they would stand in front of
  // this frame.
  framer.Append(good.data(), good.size(), 2000 + RequestFramer::kGapLimitMs + 1);
  ASSERT_TRUE(framer.Next(&frame, 2000 + RequestFramer::kGapLimitMs + 1));
  EXPECT_EQ(frame, good);
  EXPECT_EQ(framer.Buffered(), 0u);
}

}  // namespace
}  // namespace norvane
