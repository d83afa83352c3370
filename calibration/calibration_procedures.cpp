// SPDX-License-Identifier: GPL-3.0-or-later
// What the calibration window's buttons do. Values that would put a wrong point or code into
// the instrument (a reference that is not a number, a code or DAC value that does not fit its
// 16-bit register) are refused with a log line naming the box, and nothing is sent.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cmath>
#include <vector>

#include "calibration/calib_encoding.h"
#include "calibration/calibration_tables.h"
#include "calibration/calibration_window.h"
#include "core/register_map.h"
#include "link/engine_commands.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/translation.h"

namespace velmax {
namespace {

constexpr char kCopyNoAnswer[] = VX_TEXT("读校准参数没有应答，未复制");
constexpr char kInitialiseQuestion[] = VX_TEXT(
    "初始化校准参数会用理论计算值覆盖仪器中的全部校准参数，初始化后需要重新进行模拟量校准，"
    "否则误差很大。\n确定要初始化校准参数吗？");

std::optional<double> ParseNumber(const QString& text) {
  bool ok = false;
  // QString::toDouble reads in the C locale: "." is the decimal separator everywhere.
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> TFormCalib::NumberIn(QLineEdit* box) {
  const std::optional<double> number = ParseNumber(box->text());
  if (!number) {
    AddLine(T("%1: “%2”不是有效的数值，未写入").arg(box->accessibleName(), box->text()));
  }
  return number;
}

// --- Switch register and the block ---

void TFormCalib::Button12Click() { engine_.PostRead03H(reg::kCalibBlock, reg::kCalibBlockCount); }

void TFormCalib::Button17Click() { engine_.PostWrite06H(reg::kCalibSwitch, reg::kCalibSwitchOpen); }

void TFormCalib::Button20Click() {
  engine_.PostWrite06H(reg::kCalibSwitch, reg::kCalibSwitchClose);
}

// One click would erase the instrument's calibration: ask first, No by default.
void TFormCalib::Button13Click() {
  if (!dialogs_.AskYesNo(this, T(kInitialiseQuestion))) return;
  engine_.PostWrite06H(reg::kCalibSwitch, reg::kCalibSwitchInitialise);
}

// --- Input points ---

void TFormCalib::WriteInputPoint(int index) {
  const CalibInputPoint& p = kInputPoints[index];
  const std::optional<double> reference = NumberIn(input_boxes_[static_cast<std::size_t>(index)]);
  if (!reference) return;
  const float x = state_.RawReadings[static_cast<std::size_t>(p.raw)];
  const float y = static_cast<float>(*reference);
  AddLine(T(p.prefix) + QString::asprintf("%d: x%d=%0.3f, y%d=%0.3f", p.n, p.n,
                                          static_cast<double>(x), p.n, static_cast<double>(y)));
  const auto words = FloatPointWords(x, y);
  engine_.PostWrite10H(p.reg, 4, words.data());
}

// --- "复制到其他量程" ---

// The copy works from the block as the instrument holds it now: it reads the block first and
// copies range 1 of what that read returned, so it never spreads zeros or stale range-1
// points over all sixteen ranges.
void TFormCalib::Button10Click() {
  AddLine(T("复制X1档位的校准参数到其他档位"));
  engine_.PostRead03H(reg::kCalibBlock, reg::kCalibBlockCount);
  copy_waiting_ = true;
  copy_read_taken_ = false;
  copy_watch_.start();
}

// The engine gives a read 1001 ms after it took it; past that no block is coming.
void TFormCalib::WatchCopyRead() {
  if (!copy_waiting_) {
    copy_watch_.stop();
    return;
  }
  if (!copy_read_taken_) {
    if (engine_.CommandPosted()) return;
    copy_read_taken_ = true;
    copy_read_clock_.start();
    return;
  }
  if (copy_read_clock_.elapsed() < kCopyReadWaitMs) return;
  copy_waiting_ = false;
  copy_watch_.stop();
  AddLine(T(kCopyNoAnswer));
}

void TFormCalib::CalibParamsReceived() {
  if (!copy_waiting_) return;
  copy_waiting_ = false;
  copy_watch_.stop();
  FinishCopy();
}

void TFormCalib::FinishCopy() {
  CopyRangeOneToOthers(state_.Calib);
  const std::vector<std::uint16_t> words = ChannelRangeWords(state_.Calib);
  engine_.PostWrite10H(reg::kCalibBlock, static_cast<std::uint16_t>(words.size()), words.data());
}

// --- Setting codes ---

void TFormCalib::SendSettingCode(QLineEdit* box, std::uint16_t r, Way way) {
  try {
    const int typed = StrToInt(box->text());
    const std::optional<std::uint16_t> code = SettingCode(typed);
    if (!code) {
      AddLine(
          T("%1: %2 超出16位寄存器范围 0～65535，未发送").arg(box->accessibleName()).arg(typed));
      return;
    }
    if (way == Way::kImmediate) {
      engine_.Immediate06H(r, *code);
    } else {
      engine_.PostWrite06H(r, *code);
    }
  } catch (const ConversionError& error) {
    dialogs_.ShowException(this, QString::fromUtf8(error.what()));
  } catch (const LinkAddressError& error) {
    dialogs_.ShowException(this, QString::fromUtf8(error.what()));
  }
}

void TFormCalib::Button15Click() { SendSettingCode(tvcc_x_[0], reg::kTvccCode, Way::kImmediate); }
void TFormCalib::Button18Click() { SendSettingCode(tvcc_x_[1], reg::kTvccCode, Way::kPosted); }
void TFormCalib::Button19Click() {
  SendSettingCode(dac_volt_x_[0], reg::kDacVoltCode, Way::kPosted);
}
void TFormCalib::Button21Click() {
  SendSettingCode(dac_volt_x_[1], reg::kDacVoltCode, Way::kPosted);
}
void TFormCalib::Button23Click() {
  SendSettingCode(dac_volt_x_[2], reg::kDacVoltCode, Way::kPosted);
}
void TFormCalib::Button25Click() {
  SendSettingCode(dac_volt_x_[3], reg::kDacVoltCode, Way::kPosted);
}
void TFormCalib::Button22Click() {
  SendSettingCode(dac_curr_x_[0], reg::kDacCurrCode, Way::kPosted);
}
void TFormCalib::Button24Click() {
  SendSettingCode(dac_curr_x_[1], reg::kDacCurrCode, Way::kPosted);
}
void TFormCalib::Button26Click() {
  SendSettingCode(dac_curr_x_[2], reg::kDacCurrCode, Way::kPosted);
}
void TFormCalib::Button27Click() {
  SendSettingCode(dac_curr_x_[3], reg::kDacCurrCode, Way::kPosted);
}

// --- Output blocks ---

void TFormCalib::WriteOutputBlock(const CalibOutputBlock& block) {
  QLineEdit* const* xs = &block == &kTvccBlock      ? tvcc_x_.data()
                         : &block == &kDacVoltBlock ? dac_volt_x_.data()
                                                    : dac_curr_x_.data();
  QLineEdit* const* ys = &block == &kTvccBlock      ? tvcc_y_.data()
                         : &block == &kDacVoltBlock ? dac_volt_y_.data()
                                                    : dac_curr_y_.data();
  // Every box is checked, and each refusal named, before anything is written.
  std::vector<std::uint16_t> words;
  bool refused = false;
  for (int k = 0; k < block.points; ++k) {
    float pair[2] = {0, 0};
    QLineEdit* boxes[2] = {xs[k], ys[k]};
    for (int i = 0; i < 2; ++i) {
      const std::optional<double> number = NumberIn(boxes[i]);
      if (!number) {
        refused = true;
        continue;
      }
      if (!block.integer_points) {
        pair[i] = static_cast<float>(*number);
        continue;
      }
      const std::optional<std::int16_t> value = DacBlockValue(*number);
      if (!value) {
        AddLine(T("%1: %2 超出16位寄存器范围 -32768～32767，未写入")
                    .arg(boxes[i]->accessibleName(), boxes[i]->text().trimmed()));
        refused = true;
        continue;
      }
      words.push_back(static_cast<std::uint16_t>(*value));
    }
    if (!block.integer_points) {
      const auto point = FloatPointWords(pair[0], pair[1]);
      words.insert(words.end(), point.begin(), point.end());
    }
  }
  if (refused) return;
  engine_.PostWrite10H(block.block_reg, static_cast<std::uint16_t>(words.size()), words.data());
}

void TFormCalib::ButtonWriteCalibTVCCClick() { WriteOutputBlock(kTvccBlock); }
void TFormCalib::ButtonDACVoltClick() { WriteOutputBlock(kDacVoltBlock); }
void TFormCalib::ButtonDACCurrClick() { WriteOutputBlock(kDacCurrBlock); }

}  // namespace velmax
