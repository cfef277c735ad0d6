/*
 * Works out which relative paths to rename so that exactly the listed, link-free entries leave the
 * folder. A backward pass over the tree finds the folders the install wholly owns, then a forward
 * pass emits each such folder once and each listed file not already inside an emitted folder.
 */
#include "install/move_units.h"

namespace qx::install {
namespace {

// Drops the last component: "a\b" gives "a", and a top-level key gives empty, which ends the
// upward walk in insideMoved.
std::wstring ParentKey(const std::wstring& key) {
  const size_t slash = key.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : key.substr(0, slash);
}

}  // namespace

std::vector<std::wstring> MoveUnits(const std::vector<TreeEntry>& tree, const ListedKeys& listed) {
  const auto isListed = [&listed](const TreeEntry& e) {
    return !e.link && (e.folder ? listed.folders : listed.files).count(e.key) > 0;
  };
  // Children before parents: a folder is whole when it is listed, no link,
  // and nothing below it is foreign.
  std::set<std::wstring> foreignBelow;
  std::set<std::wstring> whole;
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    const bool own = isListed(*it) && (!it->folder || !foreignBelow.count(it->key));
    if (own && it->folder) whole.insert(it->key);
    // Only the parent is marked, but the parent comes later in this backward pass and, no longer
    // own, marks its own parent in turn.
    if (!own) foreignBelow.insert(ParentKey(it->key));
  }
  std::vector<std::wstring> units;
  std::set<std::wstring> moved;  // folders that went whole
  const auto insideMoved = [&moved](const std::wstring& key) {
    for (std::wstring at = ParentKey(key); !at.empty(); at = ParentKey(at))
      if (moved.count(at)) return true;
    return false;
  };
  for (const TreeEntry& entry : tree) {
    if (insideMoved(entry.key)) continue;
    if (entry.folder && whole.count(entry.key)) {
      moved.insert(entry.key);
      units.push_back(entry.path);
    } else if (!entry.folder && isListed(entry)) {
      units.push_back(entry.path);
    }
  }
  return units;
}

}  // namespace qx::install
