/*
 * Merges the two holder sources into display names and deduplicates twice. add skips a process id
 * it has already met, and a name already listed is not repeated, so two processes of one program
 * show one name.
 */
#include "system/file_holders.h"

#include <algorithm>

namespace qx {

std::vector<std::wstring> HolderNames(const std::vector<FileHolder>& runningImage, bool heldOpen,
                                      const std::vector<FileHolder>& listed) {
  auto listedName = [&](unsigned long processId) -> const std::wstring* {
    for (const FileHolder& holder : listed)
      if (holder.processId == processId && !holder.name.empty()) return &holder.name;
    return nullptr;
  };
  std::vector<unsigned long> seen;
  std::vector<std::wstring> names;
  auto add = [&](unsigned long processId, const std::wstring& name) {
    if (std::find(seen.begin(), seen.end(), processId) != seen.end()) return;
    seen.push_back(processId);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const FileHolder& holder : runningImage) {
    const std::wstring* better = listedName(holder.processId);
    // listedName returns only a non-empty name, so an unnamed list entry never hides the image's
    // own name.
    add(holder.processId, better ? *better : holder.name);
  }
  if (heldOpen)
    for (const FileHolder& holder : listed) add(holder.processId, holder.name);
  return names;
}

}  // namespace qx
