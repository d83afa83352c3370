// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed table of item texts (UTF-8, as the instrument's tables hold them) as the items of a
// combo box or a radio group.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <string_view>

namespace velmax {

template <std::size_t N>
QStringList Items(const std::array<std::string_view, N>& texts) {
  QStringList items;
  for (std::string_view text : texts) {
    items << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  return items;
}

}  // namespace velmax
