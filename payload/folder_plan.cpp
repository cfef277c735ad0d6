/*
 * Groups items by solid folder, totals each folder's bytes and orders folders largest first. Items
 * without a folder go to the loose list.
 */
#include "payload/folder_plan.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace qx::payload {

ExtractionPlan PlanExtraction(const std::vector<PlannedItem>& items) {
  ExtractionPlan plan;
  std::map<uint32_t, FolderWork> byFolder;
  std::unordered_map<std::wstring, uint32_t> groupOfName;
  bool nameShared = false;
  for (uint32_t i = 0; i < items.size(); ++i) {
    const PlannedItem& item = items[i];
    if (item.folder == kNoFolder) {
      plan.loose.push_back(i);
    } else {
      FolderWork& work = byFolder[item.folder];
      work.bytes += item.size;
      work.items.push_back(i);
    }
    const auto [it, inserted] = groupOfName.emplace(item.key, item.folder);
    // A destination key seen in two groups forbids side-by-side decoding. For example, a key in
    // folder 3 that appears again as a loose item sets nameShared.
    if (!inserted && it->second != item.folder) nameShared = true;
  }
  plan.folders.reserve(byFolder.size());
  for (auto& [folder, work] : byFolder) plan.folders.push_back(std::move(work));
  // Stable: equal folders keep the archive's order, so every run plans alike.
  std::stable_sort(plan.folders.begin(), plan.folders.end(),
                   [](const FolderWork& a, const FolderWork& b) { return a.bytes > b.bytes; });
  plan.sideBySide = plan.folders.size() > 1 && !nameShared;
  return plan;
}

}  // namespace qx::payload
