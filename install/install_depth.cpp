#include "install/install_depth.h"

#include <windows.h>

#include <algorithm>

#include "payload/extract.h"
#include "win/text_convert.h"

namespace qx::install {
namespace {

// The longer of its UTF-16 units and its ANSI bytes: the program's own
// paths go through both kinds of calls.
size_t PathLength(const std::wstring& path) {
  const int bytes =
      ::WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
  return std::max(path.size(), static_cast<size_t>(std::max(bytes, 0)));
}

}  // namespace

ReadDepth ReadInstallDepth(const std::vector<std::string>& targets) {
  ReadDepth read;
  for (const std::string& name : targets)
    if (!name.empty()) read.depth.Add(PathLength(win::SettingsTextToWide(name)), false);
  char executable[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, executable, MAX_PATH);
  int64_t searchStart = 0;
  GetPayloadOffset(searchStart);
  std::vector<payload::ArchiveItem> items;
  if (CExtractManager::GetInstance().ListItems(executable, searchStart, items) != payload::kExtractOk) return read;
  for (const payload::ArchiveItem& item : items) read.depth.Add(PathLength(item.path), item.folder);
  read.payloadRead = true;
  read.items = items.size();
  return read;
}

}  // namespace qx::install
