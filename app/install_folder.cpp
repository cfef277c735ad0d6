#include "app/install_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "app/folder_ops.h"
#include "core/path.h"
#include "win/com.h"
#include "win/text_convert.h"

namespace qx {

std::wstring InstallItemPath(const std::string& installFolder, const std::string& settingsName) {
  return JoinPath(win::AnsiToWide(installFolder), win::SettingsTextToWide(settingsName));
}

bool RunsUnderWow64() {
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = ::GetModuleHandleA("kernel32");
  if (!kernel) return false;
  auto isWow64 =
      reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")));
  BOOL wow64 = FALSE;
  return isWow64 && isWow64(::GetCurrentProcess(), &wow64) && wow64;
}

std::string DefaultInstallFolder() { return DefaultInstallFolderFor(RunsUnderWow64()); }

bool ContainsChineseCharacters(std::string_view path) {
  std::wstring wide = win::GbkToWide(path);
  return ContainsRefusedUnit(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

FolderVerdict CheckCommandLineFolder(const std::wstring& folder, std::string& ansiFolder) {
  std::wstring path = folder;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  // No file name holds these; a ':' only after the drive letter.
  const size_t drive = path.size() > 1 && path[1] == L':' ? 2 : 0;
  if (!IsAbsolutePath(path) || path.find_first_of(L"<>\"|?*") != std::wstring::npos ||
      path.find(L':', drive) != std::wstring::npos)
    return FolderVerdict::kNotUsable;
  wchar_t full[MAX_PATH] = {};
  const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return FolderVerdict::kNotUsable;
  path = full;
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  if (ContainsRefusedUnit(std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), path.size())))
    return FolderVerdict::kChinese;
  const std::string ansi = win::WideToAnsi(path);
  if (win::AnsiToWide(ansi) != path) return FolderVerdict::kNotInCodePage;
  if (CheckFolderRemoval(ansi) != RemovalVerdict::kAllowed) return FolderVerdict::kNotUsable;
  ansiFolder = ansi;
  return FolderVerdict::kAccepted;
}

std::wstring FolderRefusalText(FolderVerdict verdict, const std::wstring& folder) {
  switch (verdict) {
    case FolderVerdict::kChinese:
      return L"岚舟模拟器不支持中文路径安装，请重新选择路径!";
    case FolderVerdict::kNotInCodePage:
      return L"不能安装到“" + folder + L"”：路径中有本系统无法表示的字符。";
    case FolderVerdict::kNotUsable:
      return L"不能安装到“" + folder + L"”：请给出完整路径（如 D:\\Apps\\QXSimulator），不能是磁盘根目录或系统文件夹。";
    case FolderVerdict::kAccepted:
      break;
  }
  return L"";
}

std::string AskForFolder() {
  char buffer[MAX_PATH] = {};
  std::wstring title = L"请选择岚舟模拟器的安装文件夹:";
  std::string ansiTitle = win::WideToAnsi(title);
  BROWSEINFOA info{};
  info.hwndOwner = nullptr;
  info.pidlRoot = nullptr;
  info.pszDisplayName = buffer;
  info.lpszTitle = ansiTitle.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_NEWDIALOGSTYLE;
  // The new dialog style needs COM on this thread.
  win::ScopedCoInitialize com;
  PIDLIST_ABSOLUTE item = ::SHBrowseForFolderA(&info);
  if (!item) return {};
  bool gotPath = ::SHGetPathFromIDListA(item, buffer) != FALSE;
  ::CoTaskMemFree(item);
  if (!gotPath) return {};
  return buffer;
}

}  // namespace qx
