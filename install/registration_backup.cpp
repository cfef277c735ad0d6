/*
 * Captures and restores what a registration touches: the uninstall entry's values under
 * HKEY_LOCAL_MACHINE, single shortcut files, and every file in the folders the registration fills.
 * CurrentRegistrationPlaces names those places from the settings. SaveRegistration reads them into
 * a SavedRegistration, with paths as UTF-8 and value names as raw UTF-16 bytes.
 * RestoreRegistration writes them back after clearing whatever the run put there, so the save must
 * come before anything is written.
 */
#include "install/registration_backup.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "app/folder_walk.h"
#include "core/path.h"
#include "system/auto_start.h"
#include "system/shortcuts.h"
#include "system/special_folders.h"
#include "system/uninstall_entry.h"
#include "system/uninstall_values.h"
#include "win/scoped.h"
#include "win/text_convert.h"
#include "win/whole_file.h"

namespace qx::install {
namespace {

// Shortcuts are small; a larger file at such a name is not one of ours.
constexpr size_t kShortcutLimit = 4u << 20;

std::wstring Wide(const std::string& utf8) { return win::Utf8ToWide(utf8); }
std::string Utf8(const std::wstring& wide) { return win::WideToUtf8(wide); }

// Skips empty paths and ones already present by case-insensitive ordinal comparison, so the two
// desktop folders give one set of paths when they are the same place.
void AddUnique(std::vector<std::wstring>& list, const std::wstring& path) {
  if (path.empty()) return;
  const auto same = [&path](const std::wstring& p) {
    return ::CompareStringOrdinal(p.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL;
  };
  if (std::none_of(list.begin(), list.end(), same)) list.push_back(path);
}

// Whatever ReadWholeFile does not return within kShortcutLimit is recorded as not existing, with
// no bytes.
SavedFile SaveFile(const std::wstring& path) {
  SavedFile saved{Utf8(path), false, {}};
  if (const auto bytes = win::ReadWholeFile(path, kShortcutLimit)) {
    saved.existed = true;
    saved.bytes = *bytes;
  }
  return saved;
}

// A file that did not exist is made writable and deleted. Otherwise its folder chain is created
// and the file is rewritten from scratch with CREATE_ALWAYS, so empty saved bytes leave an empty
// file.
void RestoreFile(const std::wstring& path, bool existed, const std::string& bytes) {
  if (!existed) {
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
    return;
  }
  CreateFolderChain(ParentFolder(path));
  win::ScopedHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file.Valid() && !bytes.empty())
    ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring EntryKeyPath(const std::string& entryKey) { return win::AnsiToWide(kUninstallKeyRoot + entryKey); }

// Enumerates by index until ERROR_NO_MORE_ITEMS, with buffers of 16384 name characters and 64 KiB
// of data set up anew each round. The call shrinks nameSize and dataSize to what it used, and a
// value that does not fit is skipped.
std::vector<SavedValue> SaveEntryValues(HKEY key) {
  std::vector<SavedValue> values;
  for (DWORD i = 0;; ++i) {
    std::vector<wchar_t> name(16384);
    std::string data(1 << 16, '\0');
    DWORD nameSize = static_cast<DWORD>(name.size()), type = 0, dataSize = static_cast<DWORD>(data.size());
    const LONG result = ::RegEnumValueW(key, i, name.data(), &nameSize, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data.data()), &dataSize);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) continue;  // larger than any value we would keep
    data.resize(dataSize);
    // The name is kept as its UTF-16 bytes (nameSize characters times two), so the restore
    // rebuilds it by halving the length.
    values.push_back(
        {std::string(reinterpret_cast<const char*>(name.data()), nameSize * sizeof(wchar_t)), type, std::move(data)});
  }
  return values;
}

}  // namespace

// Gathers two shortcut names per desktop (the display name with ".exe" added and without), the
// quick-launch shortcut and its pinned-taskbar folder, each auto-start link, and the start menu
// folder under the user and common programs folders and the one ShortcutFolder names.
RegistrationPlaces CurrentRegistrationPlaces(const std::string& entryKey, const std::string& displayName) {
  RegistrationPlaces places;
  places.entryKey = entryKey;
  const std::wstring name = win::SettingsTextToWide(displayName);
  for (const std::string& desktop :
       {SpecialFolderPath(CSIDL_DESKTOPDIRECTORY), ShortcutFolder(ShortcutKind::kDesktop)}) {
    if (desktop.empty()) continue;
    AddUnique(places.files, ShortcutFilePath(desktop, name + L".exe"));
    AddUnique(places.files, ShortcutFilePath(desktop, name));
  }
  const std::string quickLaunch = QuickLaunchFolder();
  if (!quickLaunch.empty()) {
    AddUnique(places.files, ShortcutFilePath(quickLaunch, name));
    AddUnique(places.folders, win::AnsiToWide(quickLaunch) + L"\\User Pinned\\TaskBar");
  }
  for (const std::wstring& link : AutoStartLinkPaths()) AddUnique(places.files, link);
  for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
    const std::string programs = SpecialFolderByLocation(csidl);
    if (!programs.empty()) AddUnique(places.folders, win::AnsiToWide(JoinPath(programs, kStartMenuFolderName)));
  }
  AddUnique(places.folders, win::AnsiToWide(ShortcutFolder(ShortcutKind::kStartMenuFolder)));
  return places;
}

SavedRegistration SaveRegistration(const RegistrationPlaces& places) {
  SavedRegistration saved;
  if (IsEntryKeyName(places.entryKey)) {
    win::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, EntryKeyPath(places.entryKey).c_str(), 0, KEY_READ, key.Receive()) ==
        ERROR_SUCCESS) {
      saved.entryExisted = true;
      saved.entryValues = SaveEntryValues(key.Get());
    }
  }
  for (const std::wstring& file : places.files) saved.files.push_back(SaveFile(file));
  for (const std::wstring& folder : places.folders) {
    // A folder records whether it existed and the bytes of each file below it; subfolders
    // themselves are not saved and come back only through RestoreFile's folder chain.
    SavedFolder kept{Utf8(folder), ::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES, {}};
    for (const FolderEntry& entry : ListFolderTree(folder)) {
      if (entry.IsFolder()) continue;
      SavedFile file = SaveFile(JoinPath(folder, entry.relative));
      file.path = Utf8(entry.relative);
      if (file.existed) kept.files.push_back(std::move(file));
    }
    saved.folders.push_back(std::move(kept));
  }
  return saved;
}

void RestoreRegistration(const std::string& entryKey, const SavedRegistration& saved) {
  if (IsEntryKeyName(entryKey)) {
    const std::wstring keyPath = EntryKeyPath(entryKey);
    {
      // Every value the run wrote goes, whatever the settings named.
      win::ScopedRegKey key;
      // The current values are listed in full before any is deleted, so deleting does not shift
      // the enumeration indexes.
      if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | KEY_SET_VALUE, key.Receive()) ==
          ERROR_SUCCESS) {
        for (const SavedValue& value : SaveEntryValues(key.Get())) {
          const std::wstring name(reinterpret_cast<const wchar_t*>(value.name.data()), value.name.size() / 2);
          ::RegDeleteValueW(key.Get(), name.c_str());
        }
      }
    }
    // With no earlier entry the key itself is deleted; otherwise it is opened or created and each
    // saved value is written back with its saved type.
    if (!saved.entryExisted) {
      ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath.c_str());
    } else {
      win::ScopedRegKey key;
      if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, kUninstallEntryAccess, nullptr,
                            key.Receive(), nullptr) == ERROR_SUCCESS) {
        for (const SavedValue& value : saved.entryValues) {
          const std::wstring name(reinterpret_cast<const wchar_t*>(value.name.data()), value.name.size() / 2);
          ::RegSetValueExW(key.Get(), name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                           static_cast<DWORD>(value.data.size()));
        }
      }
    }
  }
  for (const SavedFile& file : saved.files) RestoreFile(Wide(file.path), file.existed, file.bytes);
  for (const SavedFolder& folder : saved.folders) {
    const std::wstring path = Wide(folder.path);
    // Files the run added go; the saved ones come back as they were.
    const std::vector<FolderEntry> now = ListFolderTree(path);
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
      const bool savedHere = std::any_of(folder.files.begin(), folder.files.end(),
                                         [&](const SavedFile& f) { return Wide(f.path) == it->relative; });
      const std::wstring child = JoinPath(path, it->relative);
      if (it->IsFolder()) {
        ::RemoveDirectoryW(child.c_str());  // only when emptied
      } else if (!savedHere) {
        ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(child.c_str());
      }
    }
    // Saved files are then rewritten, including those left in place, so changes the run made to
    // them are undone; the folder is removed again only if it did not exist before and is empty.
    for (const SavedFile& file : folder.files) RestoreFile(JoinPath(path, Wide(file.path)), true, file.bytes);
    if (!folder.existed) ::RemoveDirectoryW(path.c_str());
  }
}

}  // namespace qx::install
