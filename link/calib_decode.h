// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration block reply and the confirmation lines of calibration writes, as shown in
// the calibration window's log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/calib_params.h"
#include "link/reply_view.h"

namespace velmax {

constexpr std::size_t kCalibDataBytes = 464;  // 232 registers

// Fills params from the 464 data bytes of the 0xC000 x 232 reply and appends its 38-line
// listing through view.AddCalibLine.
void DecodeCalibParams(const std::uint8_t* data, CalibParams& params, ReplyView& view);

// Echoes of accepted writes: a line only for registers 0xBFFF..0xC0E7 (the calibration
// switch and the parameter block).
void LogWrite06H(std::uint16_t reg, std::uint16_t value, ReplyView& view);
void LogWrite10H(std::uint16_t reg, ReplyView& view);

}  // namespace velmax
