/*
 * Removes an install folder's contents by list while leaving everything else in place.
 * DeleteListedFiles deletes listed files, retrying those that stay. RemoveEmptiedFolders then
 * removes listed folders deepest first, which succeeds only for those now empty. Both refuse any
 * path reached through a link, judged by ReachedThroughLink. UnlistedItems reports what the list
 * misses, matching names through the case-folded FileNameKey.
 */
#include "app/listed_removal.h"

#include <windows.h>

#include <set>

#include "app/folder_ops.h"
#include "app/folder_walk.h"
#include "core/path.h"
#include "win/scoped.h"

namespace qx {
namespace {

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

void CollectUnlisted(const std::wstring& folder, const std::wstring& relative, const std::set<std::wstring>& listed,
                     std::vector<std::wstring>& out) {
  for (const FolderEntry& entry : ListFolderChildren(relative.empty() ? folder : JoinPath(folder, relative))) {
    const std::wstring path = relative.empty() ? entry.relative : JoinPath(relative, entry.relative);
    // The key is the full relative path, so a listed "bin\a.dll" does not cover "lib\a.dll".
    if (!listed.count(FileNameKey(path)))
      out.push_back(path);
    else if (entry.IsFolder() && !entry.IsLink())
      CollectUnlisted(folder, path, listed, out);
  }
}

// Some systems refuse to remove a read-only folder; the bit comes back when
// the folder stays (it still holds something).
void RemoveFolderIfEmpty(const std::wstring& path, DWORD attributes) {
  const DWORD settable = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  const DWORD writable = settable & ~FILE_ATTRIBUTE_READONLY;
  // True only when the read-only bit was set; only then are attributes changed.
  const bool readOnly = settable != writable;
  // For example a folder with only READONLY leaves writable at zero, and FILE_ATTRIBUTE_NORMAL is
  // set instead.
  if (readOnly) ::SetFileAttributesW(path.c_str(), writable ? writable : FILE_ATTRIBUTE_NORMAL);
  if (!::RemoveDirectoryW(path.c_str()) && readOnly) ::SetFileAttributesW(path.c_str(), settable);
}

}  // namespace

std::wstring FileNameKey(const std::wstring& text) {
  std::wstring folded = text;
  // The copy is the output buffer, of the same length as the input; an empty name is returned
  // unchanged.
  if (!folded.empty())
    ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()), folded.data(),
                   static_cast<int>(folded.size()));
  return folded;
}

bool SameFileName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool ReachedThroughLink(const std::wstring& folder, const std::wstring& relative) {
  const DWORD top = Attributes(folder);
  if (top == INVALID_FILE_ATTRIBUTES || IsLinkAttributes(top)) return true;
  // Each prefix up to a separator is checked, e.g. "a\b\c.dll" checks "a" and "a\b", never the
  // last component itself.
  for (size_t slash = relative.find(L'\\'); slash != std::wstring::npos; slash = relative.find(L'\\', slash + 1)) {
    const DWORD attributes = Attributes(JoinPath(folder, relative.substr(0, slash)));
    // A missing part counts as no link here, unlike the top folder, which counts as reached
    // through a link when missing.
    if (attributes != INVALID_FILE_ATTRIBUTES && IsLinkAttributes(attributes)) return true;
  }
  return false;
}

std::vector<std::wstring> DeleteListedFiles(const std::wstring& folder, const std::vector<std::wstring>& files) {
  std::vector<std::wstring> left;
  for (const std::wstring& file : files) {
    if (ReachedThroughLink(folder, file)) continue;  // what the link names is not ours
    const std::wstring path = JoinPath(folder, file);
    const DWORD attributes = Attributes(path);
    // Missing paths and folders are skipped and not returned as left.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::DeleteFileW(path.c_str())) left.push_back(file);
  }
  // A program that was just ended lets go of its files a moment later.
  for (int attempt = 0; attempt < 20 && !left.empty(); ++attempt) {
    ::Sleep(150);
    std::vector<std::wstring> still;
    for (const std::wstring& file : left) {
      const std::wstring path = JoinPath(folder, file);
      // A file that is gone by now, whichever call removed it, no longer counts as left.
      if (!::DeleteFileW(path.c_str()) && Attributes(path) != INVALID_FILE_ATTRIBUTES) still.push_back(file);
    }
    left.swap(still);
  }
  return left;
}

void RemoveEmptiedFolders(const std::wstring& folder, const std::vector<std::wstring>& deepestFirst) {
  for (const std::wstring& relative : deepestFirst) {
    const std::wstring path = JoinPath(folder, relative);
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        IsLinkAttributes(attributes) || ReachedThroughLink(folder, relative))
      continue;
    RemoveFolderIfEmpty(path, attributes);  // fails, as wanted, while anything is left inside
  }
  const DWORD top = Attributes(folder);
  // The top folder goes last, and only when it is no link itself.
  if (top != INVALID_FILE_ATTRIBUTES && !IsLinkAttributes(top)) RemoveFolderIfEmpty(folder, top);
}

std::vector<std::wstring> UnlistedItems(const std::wstring& folder, const std::vector<std::wstring>& listed) {
  std::set<std::wstring> folded;
  for (const std::wstring& path : listed) folded.insert(FileNameKey(path));
  std::vector<std::wstring> out;
  const DWORD top = Attributes(folder);
  if (top != INVALID_FILE_ATTRIBUTES && !IsLinkAttributes(top)) CollectUnlisted(folder, L"", folded, out);
  return out;
}

}  // namespace qx
