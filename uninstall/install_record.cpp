/*
 * Gathers evidence that a folder is a real install and fills the record the uninstaller works
 * from. ProveInstall fills Evidence in stages, and each stage runs only when the one before it
 * succeeded: the folder itself, then the item list and settings, then the main program, then the
 * key name, then the system's uninstall entry. Judge turns that evidence into a Refusal.
 * ListedPaths reads the item list that ProveInstall stored in the record.
 */
#include "uninstall/install_record.h"

#include <windows.h>

#include <optional>

#include "app/folder_ops.h"
#include "app/listed_removal.h"
#include "core/path.h"
#include "system/uninstall_entry.h"
#include "system/uninstall_values.h"
#include "win/whole_file.h"
#include "win/text_convert.h"

namespace qx::uninstall {
namespace {

// The product's name until its settings are read.
constexpr wchar_t kFallbackName[] = L"岚舟模拟器";

// Removes one pair of surrounding quotes, and only when both ends carry one: "\"C:\\G\\a.exe\""
// becomes C:\G\a.exe, while a lone leading quote is kept.
std::string WithoutQuotes(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

// The record is filled even on refusal, so that the refusal text can name the folder, the display
// name and any other folder the entry points to.
Refusal ProveInstall(const std::wstring& givenFolder, InstallRecord& record) {
  std::wstring folder = givenFolder;
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  record.folder = folder;
  record.ansiFolder = win::WideToAnsi(folder);
  record.displayName = kFallbackName;
  Evidence evidence;
  // A folder the code page cannot spell cannot be checked by the A-API rules.
  evidence.folderAllowed = win::AnsiToWide(record.ansiFolder) == folder && IsInstallLocation(record.ansiFolder);
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  // A folder whose attributes cannot be read is treated as a link, so a missing folder is refused
  // here.
  evidence.folderIsLink = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);

  const std::wstring listPath = JoinPath(folder, win::AnsiToWide(payload::kItemListName));
  const std::wstring settingsPath = JoinPath(folder, win::AnsiToWide(payload::kSettingsCopyName));
  std::optional<std::vector<payload::ListedItem>> items;
  // The list is read only when the settings copy is also present, and it is capped at 64 MiB. A
  // missing, oversized or unparsable list leaves items empty, so recordLoaded stays false.
  if (!evidence.folderIsLink && WideFileExists(settingsPath)) {
    if (const auto text = win::ReadWholeFile(listPath, 64 << 20)) items = payload::ParseItemList(*text);
  }
  if (items) {
    record.items = std::move(*items);
    LoadSettings(JoinPath(record.ansiFolder, payload::kSettingsCopyName));
    record.values = ReadUninstallValues();
    if (!record.values.displayName.empty()) record.displayName = win::GbkToWide(record.values.displayName);
    evidence.recordLoaded = !record.values.displayIcon.empty();
  }
  if (evidence.recordLoaded) {
    const std::wstring mainProgram = win::GbkToWide(record.values.displayIcon);
    evidence.mainProgramPresent = !mainProgram.empty() && !ReachedThroughLink(folder, mainProgram) &&
                                  WideFileExists(JoinPath(folder, mainProgram));
    // The flag becomes true when any listed file (folders excluded) has the main program's name.
    for (const std::wstring& file : ListedPaths(record, false))
      evidence.mainProgramListed = evidence.mainProgramListed || SameFileName(file, mainProgram);
    evidence.keyNameValid = IsEntryKeyName(record.values.regeditKeyName);
  }
  if (evidence.keyNameValid) {
    const UninstallEntryPaths entry = ReadUninstallEntryPaths(record.values.regeditKeyName);
    evidence.entryPresent = entry.present;
    evidence.entryIconFolder = FolderOfDisplayIcon(WithoutQuotes(entry.displayIcon));
    evidence.entryUninstallFolder = FolderOfDisplayIcon(WithoutQuotes(entry.uninstallString));
    // Picks the entry folder worth showing: when the icon folder is this folder, the uninstall
    // folder is shown, else the icon folder.
    const std::string& other = SameFolder(evidence.entryIconFolder, record.ansiFolder) ? evidence.entryUninstallFolder
                                                                                       : evidence.entryIconFolder;
    record.entryFolder = win::AnsiToWide(other);
  }
  return Judge(evidence, record.ansiFolder);
}

// Keeps files when `folders` is false and folders when it is true, in list order, converted from
// UTF-8.
std::vector<std::wstring> ListedPaths(const InstallRecord& record, bool folders) {
  std::vector<std::wstring> paths;
  for (const payload::ListedItem& item : record.items)
    if (item.folder == folders) paths.push_back(win::Utf8ToWide(item.path));
  return paths;
}

}  // namespace qx::uninstall
