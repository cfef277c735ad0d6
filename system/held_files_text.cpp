/*
 * Builds the held-files warning: a fixed heading, one indented line per shown file, a count line
 * past the limit, and a closing sentence chosen by `unattended`.
 */
#include "system/held_files_text.h"

namespace qx {
namespace {

std::wstring Printable(const std::wstring& name) {
  std::wstring out = name;
  for (wchar_t& c : out)
    if (c < 0x20 || c == 0x7F) c = L' ';
  return out;
}

std::wstring FileLine(const HeldFile& file) {
  std::wstring line = L"    " + Printable(file.relativePath);
  if (file.holders.empty()) return line;
  line += L"（";
  // With five holders, three are named and then " 等 5 个程序" gives the total, not the remainder.
  for (size_t i = 0; i < file.holders.size() && i < kHoldersShown; ++i) {
    if (i > 0) line += L"、";
    line += Printable(file.holders[i]);
  }
  if (file.holders.size() > kHoldersShown) line += L" 等 " + std::to_wstring(file.holders.size()) + L" 个程序";
  return line + L"）";
}

}  // namespace

std::wstring HeldFilesText(const std::vector<HeldFile>& held, bool unattended) {
  std::wstring text = L"已安装的岚舟模拟器有以下文件正被其他程序使用，需先关闭这些程序才能安装：\n";
  for (size_t i = 0; i < held.size() && i < kHeldFilesShown; ++i) text += FileLine(held[i]) + L"\n";
  // N is held.size(): with 12 files, 10 lines are listed and the count line says 12.
  if (held.size() > kHeldFilesShown) text += L"    等 " + std::to_wstring(held.size()) + L" 个文件\n";
  if (unattended) return text + L"\n关闭这些程序后再运行安装程序。";
  return text + L"\n关闭这些程序后点击“重试”，或点击“取消”退出安装。";
}

}  // namespace qx
