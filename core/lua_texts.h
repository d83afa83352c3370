// SPDX-License-Identifier: GPL-3.0-or-later
// The Lua tab's limits and refusal texts, shared by the window and the command line: a
// program file holds at most 32768 bytes, a Lua text at most one 65H frame's payload.
#pragma once

#include <cstddef>
#include <string>

#include "core/language.h"
#include "core/register_map.h"

namespace velmax {

constexpr std::size_t kLuaProgramLimitBytes = 32768;
constexpr const char* kLuaFileOpenFailed = VX_TEXT("文件打开失败");
constexpr const char* kLuaFileTooLarge = VX_TEXT("文件过大(>32K)");
constexpr const char* kLuaDownloadDone = VX_TEXT("下载成功");

// "Lua文本共<n>字节，超过2032字节的上限，未发送"
inline std::string LuaTextTooLongText(std::size_t bytes) {
  return Tr("Lua文本共") + std::to_string(bytes) + Tr("字节，超过") +
         std::to_string(kMaxBlockBytes) + Tr("字节的上限，未发送");
}

// Said once in MemoLuaOut when a print flood is over: "打印数据过多，已丢弃<n>个数据包"
inline std::string LuaPrintsDroppedText(unsigned long long datagrams) {
  return Tr("打印数据过多，已丢弃") + std::to_string(datagrams) + Tr("个数据包");
}

}  // namespace velmax
