/*
 * Runs the held-file look on a background thread that reads the earlier install and keeps the keys
 * of the files no one holds. Held takes that set once and opens only the remaining files, and the
 * destructor waits for the thread.
 */
#include "install/early_held_look.h"

#include <windows.h>

#include "app/listed_removal.h"
#include "win/text_convert.h"

namespace qx::install {

EarlyHeldLook::~EarlyHeldLook() {
  if (free_.valid()) free_.wait();  // the thread reads folder_'s files: it ends first
}

void EarlyHeldLook::Start(const std::string& folder) {
  if (folder.empty()) return;
  // The lambda owns its copy of the folder and returns the key of every listed file that was not
  // found held.
  free_ = std::async(std::launch::async, [folder] {
    const EarlierInstall earlier = ReadEarlierInstall(folder);
    std::set<std::wstring> held, free;
    for (const HeldFile& file : FindHeldFiles(earlier.folder, earlier.files))
      held.insert(FileNameKey(file.relativePath));
    for (const std::wstring& file : earlier.files)
      if (!held.count(FileNameKey(file))) free.insert(FileNameKey(file));
    return free;
  });
  folder_ = win::AnsiToWide(folder);
}

std::vector<HeldFile> EarlyHeldLook::Held(const EarlierInstall& earlier) {
  std::set<std::wstring> free;
  // get consumes the future, so a second call finds it invalid and looks at every file.
  if (free_.valid()) free = free_.get();
  // Its answer holds for the folder it read, not another one found since.
  if (::CompareStringOrdinal(folder_.c_str(), -1, earlier.folder.c_str(), -1, TRUE) != CSTR_EQUAL) free.clear();
  std::vector<std::wstring> unknown;
  for (const std::wstring& file : earlier.files)
    if (!free.count(FileNameKey(file))) unknown.push_back(file);
  return FindHeldFiles(earlier.folder, unknown);
}

}  // namespace qx::install
