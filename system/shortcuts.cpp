/*
 * Creates and removes the product's shortcut files and starts the taskbar pinning. ShortcutFolder
 * maps a kind to a shell folder, ShortcutFilePath builds the UTF-16 .lnk path, and SaveShortcut
 * writes the file through the shell link COM object; CreateShortcut chains them.
 * CreateInstallShortcuts drives creation at install time, and the Remove functions undo it for an
 * earlier install.
 */
#include "system/shortcuts.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "core/path.h"
#include "system/auto_start.h"
#include "system/shortcut_names.h"
#include "app/folder_ops.h"
#include "app/install_folder.h"
#include "system/special_folders.h"
#include "win/com.h"
#include "win/debug_log.h"
#include "win/start_program.h"
#include "win/text_convert.h"

namespace qx {
std::string QuickLaunchFolder() {
  const std::string appData = SpecialFolderByLocation(CSIDL_APPDATA);
  if (appData.empty()) return {};
  const std::string folder = appData + "\\Microsoft\\Internet Explorer\\Quick Launch";
  // A path of MAX_PATH characters or more is reported as not found, the same as a missing
  // application-data folder.
  return folder.size() < MAX_PATH ? folder : std::string();
}

std::string ShortcutFolder(ShortcutKind kind) {
  switch (kind) {
    case ShortcutKind::kDesktop:
      return SpecialFolderByLocation(CSIDL_DESKTOP);
    case ShortcutKind::kQuickLaunch:
      return QuickLaunchFolder();
    case ShortcutKind::kStartMenuFolder: {
      const std::string startMenu = SpecialFolderByLocation(CSIDL_STARTMENU);
      // An empty start-menu path is passed through, so every kind reports "not found" as an empty
      // string.
      return startMenu.empty() ? startMenu : JoinPath(JoinPath(startMenu, "Programs"), kStartMenuFolderName);
    }
  }
  return {};
}

std::wstring ShortcutFilePath(const std::string& folder, const std::wstring& name) {
  return win::AnsiToWide(folder) + L"\\" + name + L".lnk";
}

bool SaveShortcut(const std::wstring& linkPath, const std::wstring& target) {
  win::ScopedCoInitialize com;
  win::ComPtr<IShellLinkW> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.ReceiveVoid())))
    return false;
  link->SetPath(target.c_str());
  link->SetDescription(L"");
  link->SetShowCmd(SW_SHOW);
  // Saving goes through the link's IPersistFile interface; if that query fails, `file` is empty
  // and the result is false.
  win::ComPtr<IPersistFile> file = link.As<IPersistFile>(IID_IPersistFile);
  return file && SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}

bool CreateShortcut(ShortcutKind kind, const std::wstring& target, const std::string& name) {
  const std::string folder = ShortcutFolder(kind);
  if (folder.empty()) return false;
  // Tried on every call; the result is not checked, so a folder that could not be made shows up
  // only as a failed save.
  if (kind == ShortcutKind::kStartMenuFolder) ::CreateDirectoryA(folder.c_str(), nullptr);
  const std::wstring linkPath = ShortcutFilePath(folder, win::GbkToWide(name));
  const bool saved = SaveShortcut(linkPath, target);
  // The unpin is requested even when the save failed, and its result is ignored.
  if (kind == ShortcutKind::kQuickLaunch)
    ::ShellExecuteW(nullptr, L"TaskbarUnpin", linkPath.c_str(), nullptr, nullptr, SW_SHOW);
  return saved;
}

void PinToTaskbar(const std::string& installFolder, const std::string& mainProgram) {
  const std::wstring command = PinCommandLine(win::AnsiToWide(installFolder), win::SettingsTextToWide(mainProgram));
  win::DebugLogW(L"锁定任务栏或从任务栏解锁命令为:%ls\n", command.c_str());
  win::StartProgram(command, win::AnsiToWide(installFolder), true);
}

void CreateInstallShortcuts(const InstallShortcutOptions& options) {
  // Both targets are built from the same install folder. The two start-menu shortcuts are always
  // attempted; the rest follow the options.
  const std::wstring program = InstallItemPath(options.installFolder, options.mainProgram);
  const std::wstring uninstaller = InstallItemPath(options.installFolder, options.uninstallProgram);
  CreateShortcut(ShortcutKind::kStartMenuFolder, program, options.displayName);
  CreateShortcut(ShortcutKind::kStartMenuFolder, uninstaller, UninstallShortcutName(options.displayName));
  if (options.desktopShortcut) CreateShortcut(ShortcutKind::kDesktop, program, options.displayName);
  if (options.taskbarPin) PinToTaskbar(options.installFolder, options.mainProgram);
  if (options.autoStart) CreateAutoStartShortcuts(StartupFolder(), options.installFolder);
}

void RemoveDesktopShortcut(const std::string& displayName) {
  const std::string desktop = SpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
  if (desktop.empty()) return;
  const std::wstring name = win::GbkToWide(displayName);
  // The name with ".exe" appended is tried first; the plain name is tried only when that delete
  // fails.
  if (::DeleteFileW(ShortcutFilePath(desktop, name + L".exe").c_str())) return;
  const std::wstring plain = ShortcutFilePath(desktop, name);
  if (WideFileExists(plain)) ::DeleteFileW(plain.c_str());
}

void RemoveStartMenuFolders() {
  for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
    const std::string programs = SpecialFolderByLocation(csidl);
    // Both the per-user and the all-users program folders are cleared.
    if (!programs.empty()) RemoveFolderRecursively(JoinPath(programs, kStartMenuFolderName));
  }
}

void RemoveTaskbarPin(const std::string& installFolder, const std::string& displayName,
                      const std::string& mainProgram) {
  const std::string quickLaunch = QuickLaunchFolder();
  if (quickLaunch.empty()) return;
  const std::wstring link = ShortcutFilePath(quickLaunch, win::GbkToWide(displayName));
  // Clears any existing shortcut before CreateShortcut saves a new one and asks the shell to unpin
  // it; the delete after that removes what it saved.
  if (WideFileExists(link)) ::DeleteFileW(link.c_str());
  CreateShortcut(ShortcutKind::kQuickLaunch, InstallItemPath(installFolder, mainProgram), displayName);
  if (WideFileExists(link)) ::DeleteFileW(link.c_str());
}

}  // namespace qx
