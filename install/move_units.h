// The fewest renames that move exactly an install's own entries out of its
// folder: a folder whose whole tree is the install's (and holds no link)
// goes in one rename, anything else file by file. A reinstall then moves a
// product of thousands of files with a handful of renames, and the user's
// files inside the product's folders stay where they are. Pure logic.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace qx::install {

struct TreeEntry {
  std::wstring path;  // relative, "\" between components
  std::wstring key;   // the path as the file system compares it (folded)
  bool folder = false;
  bool link = false;
};

// The keys of the install's own entries, by kind: a listed file that is now
// a folder (or the reverse) is the user's.
struct ListedKeys {
  std::set<std::wstring> files;
  std::set<std::wstring> folders;
};

// `tree` lists the folder's entries with every folder before what it holds.
// The result is in tree order.
std::vector<std::wstring> MoveUnits(const std::vector<TreeEntry>& tree, const ListedKeys& listed);

}  // namespace qx::install
