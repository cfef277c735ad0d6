#include "uninstall/remove_install.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

#include "app/folder_ops.h"
#include "app/folder_walk.h"
#include "app/listed_removal.h"
#include "app/work_folder.h"
#include "core/path.h"
#include "install/install_rules.h"
#include "system/auto_start.h"
#include "uninstall/hand_over.h"
#include "system/pinned_shortcuts.h"
#include "system/processes.h"
#include "system/shortcuts.h"
#include "system/uninstall_entry.h"
#include "win/debug_log.h"
#include "win/whole_file.h"
#include "win/text_convert.h"

namespace qx::uninstall {
namespace {

bool IsRecordFile(const std::wstring& path) {
  return SameFileName(path, win::AnsiToWide(payload::kItemListName)) ||
         SameFileName(path, win::AnsiToWide(payload::kSettingsCopyName));
}

// The report program the installer staged in the product's application
// data, and its settings file when it holds nothing but what the installer
// wrote for this install; then that folder when nothing else is in it.
// Returns what of them stays (the program may still be running: it is not
// on the kill list).
std::vector<std::wstring> RemoveReportFiles(const std::string& installFolder) {
  const std::string folder = ProductAppDataFolder();
  if (folder.empty()) return {};
  const std::wstring wideFolder = win::AnsiToWide(folder);
  std::vector<std::wstring> files = {win::AnsiToWide(kReportProgramName)};
  const std::string settings = JoinPath(folder, kReportSettingsName);
  if (ReportSettingsAreTheInstallers(win::ReadWholeFile(win::AnsiToWide(settings), 1 << 20).value_or(""),
                                     installFolder))
    files.push_back(win::AnsiToWide(kReportSettingsName));
  std::vector<std::wstring> left = DeleteListedFiles(wideFolder, files);
  RemoveEmptiedFolders(wideFolder, {});
  for (std::wstring& file : left) file = JoinPath(wideFolder, file);
  return left;
}

// What the installer leaves in the folder when a run of it was cut short,
// or when its clean-up found a file held: the prerequisite's setup files
// and the reinstall's hidden folders, found by name directly in the folder,
// never through a link. Returns what stays (in use).
std::vector<std::wstring> RemoveSetupLeftovers(const std::wstring& folder) {
  std::vector<std::wstring> held =
      DeleteListedFiles(folder, std::vector<std::wstring>(std::begin(install::kPrerequisiteSetupFiles),
                                                          std::end(install::kPrerequisiteSetupFiles)));
  for (const FolderEntry& entry : ListFolderChildren(folder)) {
    if (!entry.IsFolder() || entry.IsLink() || !IsSetupWorkFolderName(entry.relative)) continue;
    const std::wstring path = JoinPath(folder, entry.relative);
    const size_t before = held.size();
    // A program that was just ended lets go of its files a moment later.
    for (int attempt = 0; attempt < 20; ++attempt) {
      RemoveOwnTree(path);
      if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) break;
      ::Sleep(150);
    }
    for (const FolderEntry& left : ListFolderTree(path))
      if (!left.IsFolder()) held.push_back(JoinPath(entry.relative, left.relative));
    if (held.size() == before && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      held.push_back(entry.relative);
  }
  return held;
}

}  // namespace

RemovalOutcome RemoveInstall(const InstallRecord& record, const std::wstring& originalProgram) {
  RemovalOutcome outcome;
  StopProductProcesses();
  // The main program goes last: while it is there, a second try can still
  // prove that this folder is the product's.
  const std::wstring mainProgram = win::GbkToWide(record.values.displayIcon);
  const std::vector<std::wstring> listed = ListedPaths(record, false);
  std::vector<std::wstring> files = listed;
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const std::wstring& f) {
                               return IsRecordFile(f) || SameFileName(f, originalProgram) ||
                                      SameFileName(f, mainProgram);
                             }),
              files.end());
  outcome.held = DeleteListedFiles(record.folder, files);
  if (outcome.held.empty()) outcome.held = RemoveSetupLeftovers(record.folder);
  if (outcome.held.empty()) outcome.held = RemoveReportFiles(record.ansiFolder);
  // The original's running image cannot be deleted, but it can leave the
  // folder, so that the folder is gone before the original ends.
  const std::wstring original = JoinPath(record.folder, originalProgram);
  const bool originalListed = std::any_of(listed.begin(), listed.end(),
                                          [&](const std::wstring& f) { return SameFileName(f, originalProgram); });
  if (outcome.held.empty() && originalListed && !ReachedThroughLink(record.folder, originalProgram) &&
      WideFileExists(original)) {
    outcome.movedOriginal = MoveOutOfFolder(original, record.folder);
    if (outcome.movedOriginal.empty()) {
      win::DebugLogW(L"uninstall: the uninstaller could not leave the folder (%lu)\n", ::GetLastError());
      outcome.held.push_back(originalProgram);
    }
  }
  if (outcome.held.empty()) outcome.held = DeleteListedFiles(record.folder, {mainProgram});
  if (outcome.held.empty()) {
    const UninstallValues& values = record.values;
    RemoveDesktopShortcut(values.displayName);
    RemoveStartMenuFolders();
    RemoveTaskbarPin(record.ansiFolder, values.displayName, values.displayIcon);
    RemovePinnedShortcuts(JoinPath(record.ansiFolder, values.displayIcon));
    RemoveAutoStartShortcuts();
    std::vector<std::wstring> recordFiles;
    for (const std::wstring& file : listed)
      if (IsRecordFile(file)) recordFiles.push_back(file);
    outcome.held = DeleteListedFiles(record.folder, recordFiles);
  }
  if (!outcome.held.empty()) {
    // The entry stays with the record, and the uninstaller it starts with them.
    outcome.code = kIncomplete;
    if (!outcome.movedOriginal.empty() && ::MoveFileExW(outcome.movedOriginal.c_str(), original.c_str(), 0))
      outcome.movedOriginal.clear();
    return outcome;
  }
  if (!RemoveUninstallEntry(record.values.regeditKeyName)) win::DebugLog("uninstall: the entry stayed\n");
  return outcome;
}

Remains FinishRemoval(const InstallRecord& record) {
  std::vector<std::wstring> folders;
  for (const std::string& folder : payload::FoldersDeepestFirst(record.items))
    folders.push_back(win::Utf8ToWide(folder));
  RemoveEmptiedFolders(record.folder, folders);
  Remains remains;
  std::vector<std::wstring> listed = ListedPaths(record, false);
  listed.insert(listed.end(), folders.begin(), folders.end());
  remains.kept = UnlistedItems(record.folder, listed);
  const DWORD top = ::GetFileAttributesW(record.folder.c_str());
  if (top == INVALID_FILE_ATTRIBUTES || IsLinkAttributes(top)) return remains;
  // Asked only when the folder stayed: a listed folder that stays without
  // anything of the user's in it could not go.
  std::vector<std::wstring> keptKeys;
  for (const std::wstring& item : remains.kept) keptKeys.push_back(FileNameKey(item));
  for (const std::wstring& folder : folders) {
    const DWORD attributes = ::GetFileAttributesW(JoinPath(record.folder, folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || IsLinkAttributes(attributes) ||
        ReachedThroughLink(record.folder, folder))
      continue;
    const std::wstring prefix = FileNameKey(folder) + L"\\";
    if (std::none_of(keptKeys.begin(), keptKeys.end(),
                     [&](const std::wstring& key) { return key.compare(0, prefix.size(), prefix) == 0; }))
      remains.left.push_back(folder);
  }
  if (remains.kept.empty()) remains.left.push_back(L"");
  return remains;
}

}  // namespace qx::uninstall
