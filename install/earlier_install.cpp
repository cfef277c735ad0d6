#include "install/earlier_install.h"

#include <windows.h>

#include <unordered_set>

#include "app/folder_walk.h"
#include "app/listed_removal.h"
#include "core/path.h"
#include "install/move_units.h"
#include "payload/install_manifest.h"
#include "win/text_convert.h"
#include "win/whole_file.h"

namespace qx::install {
namespace {

// The same bound the uninstaller reads a list with.
constexpr size_t kListLimit = 64u << 20;

}  // namespace

EarlierInstall ReadEarlierInstall(const std::string& folder, const std::vector<std::wstring>* onlyFiles) {
  EarlierInstall earlier;
  if (folder.empty()) return earlier;
  earlier.folder = win::AnsiToWide(folder);
  const DWORD attributes = ::GetFileAttributesW(earlier.folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    earlier.folder.clear();  // nothing there to move (or a link, whose target is not ours)
    return earlier;
  }
  const std::wstring settings = JoinPath(earlier.folder, win::AnsiToWide(payload::kSettingsCopyName));
  std::optional<std::vector<payload::ListedItem>> items;
  if (::GetFileAttributesW(settings.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (const auto text =
            win::ReadWholeFile(JoinPath(earlier.folder, win::AnsiToWide(payload::kItemListName)), kListLimit))
      items = payload::ParseItemList(*text);
  }
  // One walk gives the units to rename and which files are there: plain
  // files reached without a link (the walk never enters one).
  std::vector<TreeEntry> tree;
  std::unordered_set<std::wstring> plainFiles;
  for (const FolderEntry& entry : ListFolderTree(earlier.folder)) {
    tree.push_back({entry.relative, FileNameKey(entry.relative), entry.IsFolder(), entry.IsLink()});
    if (!entry.IsFolder() && !entry.IsLink()) plainFiles.insert(tree.back().key);
  }
  ListedKeys listed;  // the install's own entries; without a record, everything
  std::unordered_set<std::wstring> only;
  if (onlyFiles)
    for (const std::wstring& file : *onlyFiles) only.insert(FileNameKey(file));
  if (items) {
    earlier.hasRecord = true;
    for (const payload::ListedItem& item : *items) {
      const std::wstring relative = win::Utf8ToWide(item.path);
      std::wstring key = FileNameKey(relative);
      if (onlyFiles && (item.folder || !only.count(key))) continue;
      if (!item.folder && plainFiles.count(key)) earlier.files.push_back(relative);
      (item.folder ? listed.folders : listed.files).insert(std::move(key));
    }
    for (const std::string& folder : payload::FoldersDeepestFirst(*items))
      earlier.listedFolders.push_back(win::Utf8ToWide(folder));
  } else if (!onlyFiles) {
    for (const TreeEntry& entry : tree) {
      (entry.folder ? listed.folders : listed.files).insert(entry.key);
      if (!entry.folder && !entry.link) earlier.files.push_back(entry.path);
    }
  }
  earlier.moveUnits = MoveUnits(tree, listed);
  return earlier;
}

}  // namespace qx::install
