/*
 * Lists, creates and deletes folder trees with the wide file APIs. Walk is the one listing engine.
 * It appends entries depth-first, each folder just before what it holds, with paths relative to
 * the root. So ListFolderTree's result read backwards is deepest-first, which RemoveOwnTree relies
 * on to empty each folder before removing it. CreateFolderChain makes missing ancestors first,
 * recursing upward and creating on the way back down.
 */
#include "app/folder_walk.h"

#include <windows.h>

#include "app/folder_ops.h"
#include "core/path.h"
#include "win/scoped.h"

namespace qx {
namespace {

void Walk(const std::wstring& folder, const std::wstring& relative, const std::wstring& skip, bool deep,
          std::vector<FolderEntry>& out) {
  const std::wstring here = relative.empty() ? folder : JoinPath(folder, relative);
  WIN32_FIND_DATAW entry;
  win::ScopedFindHandle find(::FindFirstFileW((here + L"\\*").c_str(), &entry));
  if (!find.Valid()) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    // The skip name applies only at the top level and compares ordinally without case, so a skip
    // of "Data" also leaves out "data".
    if (relative.empty() && !skip.empty() &&
        ::CompareStringOrdinal(name.c_str(), -1, skip.c_str(), -1, TRUE) == CSTR_EQUAL)
      continue;
    FolderEntry item{relative.empty() ? name : JoinPath(relative, name), entry.dwFileAttributes};
    out.push_back(item);
    // Links are reported but never entered, so nothing outside the tree is listed.
    if (deep && item.IsFolder() && !item.IsLink()) Walk(folder, item.relative, skip, deep, out);
  } while (::FindNextFileW(find.Get(), &entry));
}

}  // namespace

bool FolderEntry::IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool FolderEntry::IsLink() const { return IsLinkAttributes(attributes); }

std::vector<FolderEntry> ListFolderTree(const std::wstring& folder, const std::wstring& skip) {
  std::vector<FolderEntry> out;
  Walk(folder, L"", skip, true, out);
  return out;
}

std::vector<FolderEntry> ListFolderChildren(const std::wstring& folder) {
  std::vector<FolderEntry> out;
  Walk(folder, L"", L"", false, out);
  return out;
}

void CreateFolderChain(const std::wstring& path) {
  if (path.empty() || ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  const std::wstring parent = ParentFolder(path);
  // Recursion stops where ParentFolder yields nothing or the path itself, as at a root.
  if (!parent.empty() && parent != path) CreateFolderChain(parent);
  ::CreateDirectoryW(path.c_str(), nullptr);
}

void RemoveOwnTree(const std::wstring& folder) {
  const DWORD top = ::GetFileAttributesW(folder.c_str());
  if (top == INVALID_FILE_ATTRIBUTES || IsLinkAttributes(top)) return;
  std::vector<FolderEntry> entries = ListFolderTree(folder);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const std::wstring path = JoinPath(folder, it->relative);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (it->IsFolder())
      ::RemoveDirectoryW(path.c_str());  // a link folder goes as a link
    else
      ::DeleteFileW(path.c_str());
  }
  ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace qx
