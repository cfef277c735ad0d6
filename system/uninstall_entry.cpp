/*
 * Writes, reads and deletes the product's uninstall entry under HKLM. RegisterUninstallEntry
 * creates the key, converts the TAMSOR_INFO settings to UTF-16, lets PlanUninstallValues and
 * AddDeploymentValues choose the values, and writes each one as REG_DWORD or REG_SZ.
 * ReadInstallFacts supplies the size and the date. Reading and removing first check the key name
 * with IsEntryKeyName.
 */
#include "system/uninstall_entry.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/ini_info.h"
#include "app/listed_removal.h"
#include "core/path.h"
#include "payload/install_manifest.h"
#include "system/uninstall_values.h"
#include "win/registry.h"
#include "win/scoped.h"
#include "win/text_convert.h"
#include "win/whole_file.h"

namespace qx {
namespace {

// The installed files by the install record (not what the user keeps in
// the folder), and the local date.
InstallFacts ReadInstallFacts(const std::wstring& folder, const std::vector<std::string>& notStaying) {
  InstallFacts facts;
  uint64_t bytes = 0;
  const auto text = win::ReadWholeFile(JoinPath(folder, win::AnsiToWide(payload::kItemListName)), 64u << 20);
  const auto staying = [&notStaying](const std::string& path) {
    return std::none_of(notStaying.begin(), notStaying.end(), [&path](const std::string& gone) {
      // List paths are UTF-8 and the names to skip are in the system code page, so both are
      // widened before they are compared.
      return SameFileName(win::Utf8ToWide(path), win::AnsiToWide(gone));
    });
  };
  // If the list cannot be read or parsed, the size stays 0.
  if (const auto items = text ? payload::ParseItemList(*text) : std::nullopt) {
    for (const payload::ListedItem& item : *items) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      // Folder items, skipped files and files that no longer exist add nothing.
      if (!item.folder && staying(item.path) &&
          ::GetFileAttributesExW(JoinPath(folder, win::Utf8ToWide(item.path)).c_str(), GetFileExInfoStandard, &data))
        bytes += uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
    }
  }
  // Rounds up to whole kilobytes and caps at UINT32_MAX: 1 byte gives 1, 1024 gives 1, 1025 gives
  // 2.
  facts.sizeKb = static_cast<uint32_t>(std::min<uint64_t>((bytes + 1023) / 1024, UINT32_MAX));
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char date[16];
  // Year, month and day are zero-padded into eight digits.
  std::snprintf(date, sizeof date, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  facts.date = date;
  return facts;
}

}  // namespace

void RegisterUninstallEntry(const std::string& installFolder, const std::string& keyName,
                            std::string& shortcutDisplayName, const std::vector<std::string>& notStaying) {
  if (keyName.empty()) return;
  const std::string keyPath = kUninstallKeyRoot + keyName;
  win::ScopedRegKey key;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, kUninstallEntryAccess, nullptr,
                        key.Receive(), nullptr) != ERROR_SUCCESS)
    return;

  std::vector<CIniInfoData*> records;
  CIniInfoManager::Instance().GetSectionEntries("TAMSOR_INFO", records);
  // UTF-16 throughout: the narrow call would read the settings' GBK in the
  // system's code page, and the list of programs would show it garbled.
  std::vector<BasicSettingsEntry<wchar_t>> entries;
  for (const CIniInfoData* record : records)
    entries.push_back({win::SettingsTextToWide(record->key), win::SettingsTextToWide(record->value), record->numeric});
  const std::wstring folder = win::AnsiToWide(installFolder);
  BasicUninstallPlan<wchar_t> plan = PlanUninstallValues<wchar_t>(entries, folder);
  AddDeploymentValues<wchar_t>(plan, folder, ReadInstallFacts(folder, notStaying));

  // Entries were built one per record in the same order, so the index is also valid for records.
  // The caller gets the raw settings text, not the widened one.
  if (plan.displayNameEntry) shortcutDisplayName = records[*plan.displayNameEntry]->value;
  for (const BasicRegistryValue<wchar_t>& value : plan.values) {
    // The DWORD is copied into a local so the four bytes written are a DWORD. String sizes are in
    // bytes and include the terminating null.
    if (value.isDword) {
      const DWORD data = value.dword;
      ::RegSetValueExW(key.Get(), value.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    } else {
      ::RegSetValueExW(key.Get(), value.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                       static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
    }
  }
}

UninstallEntryPaths ReadUninstallEntryPaths(const std::string& keyName) {
  UninstallEntryPaths paths;
  if (!IsEntryKeyName(keyName)) return paths;
  win::ScopedRegKey key;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kUninstallKeyRoot + keyName).c_str(), 0, KEY_READ, key.Receive()) !=
      ERROR_SUCCESS)
    return paths;
  // Set as soon as the key opens, even if none of the three values can be read.
  paths.present = true;
  paths.displayIcon = win::ReadRegistryText(key.Get(), "DisplayIcon");
  paths.uninstallString = win::ReadRegistryText(key.Get(), "UninstallString");
  paths.displayVersion = win::ReadRegistryText(key.Get(), "DisplayVersion");
  return paths;
}

bool RemoveUninstallEntry(const std::string& keyName) {
  if (!IsEntryKeyName(keyName)) return false;
  const std::string keyPath = kUninstallKeyRoot + keyName;
  const LONG result = ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath.c_str());
  // A key that is already missing counts as success, so removal can be repeated. A key that still
  // has subkeys is not deleted and gives false.
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

}  // namespace qx
