/*
 * Finds, lists and ends processes by walking a Toolhelp process snapshot. WalkProcesses is the
 * shared loop: the name checks match the snapshot's executable name, RunningImages opens each
 * process id for its full image path, and EndProductProcesses takes a ";"-separated list of names
 * from the settings and ends those found running.
 */
#include "system/processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "app/ini_info.h"
#include "core/text.h"
#include "system/split.h"
#include "win/scoped.h"

namespace qx {
namespace {

// OpenProcess fails if any of these rights is refused, and that counts as a failed termination.
constexpr DWORD kTerminateAccess = PROCESS_TERMINATE | PROCESS_VM_OPERATION | SYNCHRONIZE;

// Calls visit(entry) for each process until it returns false. A snapshot
// that cannot be taken is an empty walk.
template <typename Visit>
void WalkProcesses(Visit visit) {
  win::ScopedHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return;
  PROCESSENTRY32 entry = {};
  // Process32First fails unless dwSize holds the structure's size.
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot.Get(), &entry); more; more = ::Process32Next(snapshot.Get(), &entry))
    if (!visit(entry)) return;
}

std::string KillList() {
  std::vector<CIniInfoData*> entries;
  CIniInfoManager::Instance().GetSectionEntries("KILL_PROGRESS", entries);
  for (const CIniInfoData* entry : entries)
    if (entry->key == "Progress") return entry->value;
  return {};
}

}  // namespace

bool IsProcessRunning(const char* name) {
  if (!name) return false;
  bool found = false;
  WalkProcesses([&](const PROCESSENTRY32& entry) {
    // `found` is overwritten on each entry, but the walk stops at the first match, so it stays
    // true only after one.
    found = EqualsIgnoreAsciiCase(entry.szExeFile, name);
    return !found;
  });
  return found;
}

bool KillProcessByName(const char* name) {
  if (!name) return false;
  bool result = true;
  const std::string wanted = name;
  WalkProcesses([&](const PROCESSENTRY32& entry) {
    // Byte equality is what a multibyte-aware comparison gives for "equal".
    if (wanted != entry.szExeFile) return true;
    win::ScopedHandle process(::OpenProcess(kTerminateAccess, FALSE, entry.th32ProcessID));
    // A failure ends the walk, so processes later in the snapshot with the same name are left
    // running.
    if (!process.Valid() || !::TerminateProcess(process.Get(), 0)) {
      result = false;
      return false;
    }
    return true;
  });
  return result;
}

std::wstring ProcessImagePath(unsigned long processId) {
  win::ScopedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process.Valid()) return {};
  wchar_t path[MAX_PATH * 2];
  DWORD length = MAX_PATH * 2;
  if (!::QueryFullProcessImageNameW(process.Get(), 0, path, &length)) return {};
  return std::wstring(path, length);
}

std::vector<RunningImage> RunningImages() {
  std::vector<RunningImage> images;
  WalkProcesses([&](const PROCESSENTRY32& entry) {
    std::wstring path = ProcessImagePath(entry.th32ProcessID);
    if (!path.empty()) images.push_back({entry.th32ProcessID, std::move(path)});
    return true;
  });
  return images;
}

void EndProductProcesses() {
  for (const std::string& name : SplitByDelimiter(KillList(), ";"))
    if (IsProcessRunning(name.c_str())) KillProcessByName(name.c_str());
}

void StopProductProcesses() {
  EndProductProcesses();
  ::Sleep(kSettleAfterProductStopMs);
}

}  // namespace qx
