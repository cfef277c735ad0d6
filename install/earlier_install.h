// What of an earlier install a reinstall moves aside: exactly what its
// install record lists, or, for an install without a record (an older
// installer), every file in its folder.
#pragma once

#include <string>
#include <vector>

namespace qx::install {

struct EarlierInstall {
  std::wstring folder;  // empty: none
  bool hasRecord = false;
  std::vector<std::wstring> files;          // relative; never one reached through a link
  std::vector<std::wstring> moveUnits;      // what moving `files` aside renames (move_units.h)
  std::vector<std::wstring> listedFolders;  // relative, deepest first (a record's folders)
};

// `folder` as the uninstall entry names it (ANSI), already checked to be one
// that may be removed. With `onlyFiles` (an update: the files it replaces
// or removes, relative), only those of the record's files move aside, one
// by one: the files the update keeps stay in place, as the user's do.
EarlierInstall ReadEarlierInstall(const std::string& folder, const std::vector<std::wstring>* onlyFiles = nullptr);

}  // namespace qx::install
