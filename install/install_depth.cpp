#include "install/install_depth.h"

#include <algorithm>

#include "payload/extract.h"
#include "win/text_convert.h"

namespace qx::install {
namespace {

// The longer of its UTF-16 units and its ANSI bytes: the program's own
// paths go through both kinds of calls.
size_t PathLength(const std::wstring& path) { return std::max(path.size(), win::WideToAnsi(path).size()); }

}  // namespace

ReadDepth ReadInstallDepth(const std::vector<std::string>& targets) {
  ReadDepth read;
  for (const std::string& name : targets)
    if (!name.empty()) read.depth.Add(PathLength(win::SettingsTextToWide(name)), false);
  const payload::OwnPayload own = payload::LocateOwnPayload();
  std::vector<payload::ArchiveItem> items;
  if (CExtractManager::GetInstance().ListItems(own.file, own.searchStart, items) != payload::kExtractOk) return read;
  for (const payload::ArchiveItem& item : items) read.depth.Add(PathLength(item.path), item.folder);
  read.payloadRead = true;
  read.items = items.size();
  return read;
}

}  // namespace qx::install
