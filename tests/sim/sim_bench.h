// SPDX-License-Identifier: GPL-3.0-or-later
// An instrument on a fake clock, fed by the program's own request builders: every request a
// test sends is the frame the host would send, and every reply is what the host would get.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/modbus_frames.h"
#include "link/request_builder.h"
#include "sim/instrument.h"

namespace norvane::testing {

class PrintCollector : public PrintSink {
 public:
  void Print(const std::string& bytes) override { lines.push_back(bytes); }
  std::vector<std::string> lines;
};

class ImageCollector : public ImageSink {
 public:
  void ImageReceived(const std::vector<std::uint8_t>& image) override { images.push_back(image); }
  std::vector<std::vector<std::uint8_t>> images;
};

// Hands each built frame to the instrument and keeps the reply.
class InstrumentLink : public velmax::FrameSink {
 public:
  explicit InstrumentLink(Instrument& instrument) : instrument_(instrument) {}
  void SendFrame(const std::uint8_t* bytes, std::size_t n) override {
    reply = instrument_.HandleFrame(bytes, n);
    instrument_.RunPendingWork();
  }
  void BroadcastFrame(const std::uint8_t* bytes, std::size_t n) override {
    reply = instrument_.HandleDatagram(bytes, n);
    instrument_.RunPendingWork();
  }
  std::vector<std::uint8_t> reply;

 private:
  Instrument& instrument_;
};

inline InstrumentConfig TestConfig() {
  InstrumentConfig config;
  config.lua.instructions = 200000;  // keeps the endless-loop tests short
  return config;
}

struct SimBench {
  explicit SimBench(const InstrumentConfig& config = TestConfig())
      : instrument(config, clock, &prints, &images), link(instrument), host(link, in_flight) {}

  // The words of a 03H reply.
  std::vector<std::uint16_t> Read(std::uint16_t reg, std::uint16_t count) {
    host.Request03H(reg, count);
    std::vector<std::uint16_t> words;
    for (std::size_t at = 3; at + 2 < link.reply.size(); at += 2) {
      words.push_back(velmax::ReadU16BE(link.reply.data() + at));
    }
    return words;
  }
  float ReadFloat(std::uint16_t reg) {
    host.Request03H(reg, 2);
    return velmax::ReadFloatBE(link.reply.data() + 3);
  }
  void RunLua(const std::string& text) {
    host.Request65H(reinterpret_cast<const std::uint8_t*>(text.data()),
                    static_cast<std::uint32_t>(text.size()));
  }

  FakeSimClock clock;
  PrintCollector prints;
  ImageCollector images;
  Instrument instrument;
  InstrumentLink link;
  velmax::ExchangeInFlight in_flight;
  velmax::RequestBuilder host;
};

inline std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> frame) {
  const std::size_t n = frame.size();
  frame.resize(n + 2);
  velmax::AppendCrc(frame.data(), 0, n);
  return frame;
}

}  // namespace norvane::testing
