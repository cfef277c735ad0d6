// Every entry below a folder, never entering a junction or symbolic link
// (the link itself is reported, what it names is not ours to look at).
#pragma once

#include <string>
#include <vector>

namespace qx {

struct FolderEntry {
  std::wstring relative;  // "\" between components
  unsigned long attributes = 0;
  bool IsFolder() const;
  bool IsLink() const;
};

// A folder comes before what it holds. `skip` names one entry at the top
// that is left out with everything in it (empty: none).
std::vector<FolderEntry> ListFolderTree(const std::wstring& folder, const std::wstring& skip = L"");

// The folder's own entries, one level.
std::vector<FolderEntry> ListFolderChildren(const std::wstring& folder);

// Creates every missing folder of `path` (which must be absolute).
void CreateFolderChain(const std::wstring& path);

// Deletes a tree that is ours alone (a moved-aside copy): files whatever
// their attributes, folders deepest first, links as links.
void RemoveOwnTree(const std::wstring& folder);

}  // namespace qx
