#include "core/folder_rules.h"

#include <algorithm>

namespace qx {

std::string DefaultInstallFolderFor(bool wow64) {
  std::string folder = wow64 ? "C:\\Program Files (x86)\\" : "C:\\Program Files\\";
  return folder + kProductFolderName;
}

std::optional<std::string> FolderFromDialogChoice(std::string_view chosen) {
  if (chosen.empty()) return std::nullopt;
  if (chosen.back() == '\\') chosen.remove_suffix(1);
  std::string folder(chosen);
  folder += '\\';
  folder += kProductFolderName;
  return folder;
}

bool ContainsRefusedUnit(std::u16string_view units) {
  for (char16_t unit : units) {
    if (unit >= 0x4E00 && unit <= 0x9FCF) return true;
  }
  return false;
}

std::wstring PathInLines(std::wstring_view path, size_t width) {
  if (width == 0) return std::wstring(path);
  std::wstring out;
  size_t line = 0;
  while (!path.empty()) {
    // The next component with its "\".
    const size_t cut = path.find(L'\\');
    std::wstring_view piece = path.substr(0, cut == std::wstring_view::npos ? path.size() : cut + 1);
    path.remove_prefix(piece.size());
    if (line > 0 && line + piece.size() > width) {
      out += L'\n';
      line = 0;
    }
    while (line + piece.size() > width) {
      const size_t room = width - line;
      out.append(piece.substr(0, room)).push_back(L'\n');
      piece.remove_prefix(room);
      line = 0;
    }
    out += piece;
    line += piece.size();
  }
  return out;
}

size_t LongestInstallFolder(const InstallDepth& depth) {
  // Below the limit: room for the terminating zero, and "\" before each item.
  size_t longest = kFolderPathLimit - 1;
  const auto within = [&longest](size_t limit, size_t relative) {
    if (relative == 0) return;
    longest = relative + 2 > limit ? 0 : std::min(longest, limit - 2 - relative);
  };
  within(kPathLimit, depth.longestFile);
  within(kFolderPathLimit, depth.longestFolder);
  return longest;
}

}  // namespace qx
