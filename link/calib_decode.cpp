// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/calib_decode.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/language.h"
#include "core/register_map.h"
#include "link/modbus_frames.h"

namespace velmax {
namespace {

// Turns the raw bytes of a calibration block into typed points and a text listing, and reports
// register writes that fall in the calibration range. A cursor walks the bytes once, group by
// group, into a local struct. That struct is then copied to the caller, printed line by line
// through the view, and announced to the view last. The write reports share only the text
// formatter and the view with this path, and stay silent for registers outside the range.
constexpr std::uint16_t kLastCalibRegister = reg::kCalibBlock + reg::kCalibBlockCount - 1;

// printf-style formatting into a string; a value wider than its field widens the line.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up the list it is given, so it gets a copy and args stays fresh for
  // the writing pass.
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  // An empty result or a formatting error (negative size) leaves the text empty.
  if (size > 0) {
    // One extra byte makes room for the terminator vsnprintf writes; the second resize drops it
    // again.
    text.resize(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(size));
  }
  va_end(args);
  return text;
}

// Reads the block front to back, in the order its groups are laid out.
class BlockReader {
 public:
  // Keeps no length, so the caller must supply as many bytes as the reads will consume.
  explicit BlockReader(const std::uint8_t* data) : at_(data) {}
  float Single() {
    const float value = ReadFloatBE(at_);
    at_ += 4;
    return value;
  }
  std::int16_t Integer() {
    // The cast brings back the sign: 0xFFFE becomes -2.
    const auto value = static_cast<std::int16_t>(ReadU16BE(at_));
    at_ += 2;
    return value;
  }
  void Points(FloatPoint* points, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      // Separate statements fix the order, x before y, since each read moves the cursor.
      points[i].x = Single();
      points[i].y = Single();
    }
  }
  void Points(IntPoint* points, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      points[i].x = Integer();
      points[i].y = Integer();
    }
  }

 private:
  const std::uint8_t* at_;
};

std::string FourFloats(const char* lead, const FloatPoint& a, const FloatPoint& b) {
  return Format("%s%12.3f,%12.3f,%12.3f,%12.3f", lead, static_cast<double>(a.x),
                static_cast<double>(a.y), static_cast<double>(b.x), static_cast<double>(b.y));
}

std::string EightInts(const char* lead, const std::array<IntPoint, 4>& p) {
  // Six columns hold even -32768. The first half ends in a comma because the second is appended
  // directly.
  return Format("%s%6d,%6d,%6d,%6d,", lead, p[0].x, p[0].y, p[1].x, p[1].y) +
         Format("%6d,%6d,%6d,%6d", p[2].x, p[2].y, p[3].x, p[3].y);
}

bool IsCalibRegister(std::uint16_t r) { return r >= reg::kCalibSwitch && r <= kLastCalibRegister; }

}  // namespace

void DecodeCalibParams(const std::uint8_t* data, CalibParams& params, ReplyView& view) {
  CalibParams p;
  BlockReader in(data);
  // The reads carry no offsets, so their order is the layout: moving or resizing one group shifts
  // all later ones. With 8 ranges of two points, CH1 takes 8 * 2 * 8 = 128 bytes, and CH2 starts
  // at byte 128.
  for (auto& range : p.CH1) in.Points(range.data(), range.size());
  for (auto& range : p.CH2) in.Points(range.data(), range.size());
  in.Points(p.LoadVolt.data(), p.LoadVolt.size());
  in.Points(p.LoadCurr1.data(), p.LoadCurr1.size());
  in.Points(p.LoadCurr2.data(), p.LoadCurr2.size());
  in.Points(p.TVCCVolt.data(), p.TVCCVolt.size());
  in.Points(p.TVCCCurr.data(), p.TVCCCurr.size());
  in.Points(p.TVCCSet.data(), p.TVCCSet.size());
  in.Points(p.Dac10V.data(), p.Dac10V.size());
  in.Points(p.Dac20mA.data(), p.Dac20mA.size());
  in.Points(p.NtcRes.data(), p.NtcRes.size());
  params = p;

  view.AddCalibLine(std::string(35, '-'));
  view.AddCalibLine(Tr("读校准参数成功"));
  view.AddCalibLine(Tr("                x1(adc)      y1(模拟量)   x2(adc)      y2(模拟量)"));
  for (int r = 0; r < 8; ++r) {
    // The temporary string behind c_str() lives until the whole statement ends, so the lead is
    // still valid while the line is built.
    view.AddCalibLine(FourFloats(Format("CH1_R%d    = ", r + 1).c_str(), p.CH1[r][0], p.CH1[r][1]));
  }
  view.AddCalibLine("");
  for (int r = 0; r < 8; ++r) {
    view.AddCalibLine(FourFloats(Format("CH2_R%d    = ", r + 1).c_str(), p.CH2[r][0], p.CH2[r][1]));
  }
  view.AddCalibLine("");
  // As wide as "LoadCurr1 = ", so points 3 and 4 line up under points 1 and 2.
  const char* const continuation = "            ";  // 12 spaces
  view.AddCalibLine(FourFloats("LoadVolt  = ", p.LoadVolt[0], p.LoadVolt[1]));
  view.AddCalibLine(FourFloats("LoadCurr1 = ", p.LoadCurr1[0], p.LoadCurr1[1]));
  view.AddCalibLine(FourFloats(continuation, p.LoadCurr1[2], p.LoadCurr1[3]));
  view.AddCalibLine(FourFloats("LoadCurr2 = ", p.LoadCurr2[0], p.LoadCurr2[1]));
  view.AddCalibLine(FourFloats(continuation, p.LoadCurr2[2], p.LoadCurr2[3]));
  view.AddCalibLine(FourFloats("TVCCVolt  = ", p.TVCCVolt[0], p.TVCCVolt[1]));
  view.AddCalibLine(FourFloats("TVCCCurr  = ", p.TVCCCurr[0], p.TVCCCurr[1]));
  view.AddCalibLine(FourFloats("          = ", p.TVCCCurr[2], p.TVCCCurr[3]));
  view.AddCalibLine("");
  view.AddCalibLine(FourFloats("TVCCSet   = ", p.TVCCSet[0], p.TVCCSet[1]));
  view.AddCalibLine("");
  view.AddCalibLine(EightInts("Dac10V  = ", p.Dac10V));
  view.AddCalibLine(EightInts("Dac20mA = ", p.Dac20mA));
  view.AddCalibLine("");
  view.AddCalibLine(FourFloats("NtcRes    = ", p.NtcRes[0], p.NtcRes[1]));
  view.AddCalibLine(FourFloats(continuation, p.NtcRes[2], p.NtcRes[3]));
  view.AddCalibLine("");
  // Comes last, when params is filled and the listing is complete.
  view.CalibParamsDecoded(params);
}

void LogWrite06H(std::uint16_t r, std::uint16_t value, ReplyView& view) {
  if (!IsCalibRegister(r)) return;
  // The translated text serves as the format, so each translation must keep both %04X, register
  // first.
  view.AddCalibLine(Format(Tr("写入成功. 06H指令, 寄存器0x%04X = 0x%04X"), r, value));
}

void LogWrite10H(std::uint16_t r, ReplyView& view) {
  if (!IsCalibRegister(r)) return;
  view.AddCalibLine(Format(Tr("写入成功. 10H指令, 寄存器0x%04X"), r));
}

}  // namespace velmax
