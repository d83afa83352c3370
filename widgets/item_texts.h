// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed table of item texts (UTF-8, as the instrument's tables hold them) as the items of a
// combo box or a radio group, in the language chosen.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <string_view>

#include "core/language.h"

namespace velmax {

template <std::size_t N>
QStringList Items(const std::array<std::string_view, N>& texts) {
  QStringList items;
  for (std::string_view item : texts) {
    const std::string_view text = TrView(item);  // in the language chosen
    items << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  return items;
}

}  // namespace velmax
