// Which items of an archive go together when its solid folders are decoded
// side by side, one thread a folder. Pure logic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::payload {

inline constexpr uint32_t kNoFolder = UINT32_MAX;

struct PlannedItem {
  uint32_t folder = kNoFolder;  // the item's solid folder; none for a folder item or an empty file
  uint64_t size = 0;
  std::wstring key;  // the destination path as the file system compares it (PathKey)
};

struct FolderWork {
  uint64_t bytes = 0;
  std::vector<uint32_t> items;  // ascending, as the reader wants them
};

struct ExtractionPlan {
  std::vector<uint32_t> loose;      // items without data, made before the folders
  std::vector<FolderWork> folders;  // largest first, so that no thread starts a long one last
  // Every destination name belongs to one group (the loose items or one
  // folder): the order between groups changes nothing on disk. An archive
  // naming a path twice across groups must be unpacked in item order.
  bool sideBySide = false;
};

ExtractionPlan PlanExtraction(const std::vector<PlannedItem>& items);

}  // namespace qx::payload
