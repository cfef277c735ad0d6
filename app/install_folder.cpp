/*
 * Chooses and vets the install folder. A folder from the command line is made a full wide path and
 * checked for refused characters and for an ANSI round trip. CheckPlace then checks it for removal
 * safety, the Windows folder, depth and makeability; CheckInstallFolder runs CheckPlace alone on
 * an ANSI folder. FolderCanBeMade walks up to the first part of the path that exists.
 * FolderRefusalText turns a verdict into a message, and AskForFolder shows the shell folder
 * dialog.
 */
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
  // Only a call that succeeds and reports true counts; a missing function or a failed call reads
  // as not WoW64.
  return isWow64 && isWow64(::GetCurrentProcess(), &wow64) && wow64;
}

std::string DefaultInstallFolder() { return DefaultInstallFolderFor(RunsUnderWow64()); }

bool ContainsChineseCharacters(std::string_view path) {
  std::wstring wide = win::GbkToWide(path);
  // On Windows wchar_t and char16_t are both 16-bit UTF-16 units, so the buffer is viewed in
  // place.
  return ContainsRefusedUnit(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

namespace {

// The place, the depth (the folder counted in ANSI bytes, never fewer than
// its UTF-16 units), and whether it can be made.
FolderVerdict CheckPlace(const std::string& ansi, const InstallDepth& depth) {
  if (CheckFolderRemoval(ansi) != RemovalVerdict::kAllowed) return FolderVerdict::kNotUsable;
  if (InsideWindowsFolder(ansi)) return FolderVerdict::kInsideWindows;
  if (ansi.size() > LongestInstallFolder(depth)) return FolderVerdict::kTooDeep;
  if (!FolderCanBeMade(win::AnsiToWide(ansi))) return FolderVerdict::kCannotBeMade;
  return FolderVerdict::kAccepted;
}

}  // namespace

FolderVerdict CheckCommandLineFolder(const std::wstring& folder, std::string& ansiFolder) {
  std::wstring path = folder;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  // No file name holds these; a ':' only after the drive letter.
  const size_t drive = path.size() > 1 && path[1] == L':' ? 2 : 0;
  // For example "D:\a:b" is refused: the ':' search starts after "D:" and finds the second colon.
  if (!IsAbsolutePath(path) || path.find_first_of(L"<>\"|?*") != std::wstring::npos ||
      path.find(L':', drive) != std::wstring::npos)
    return FolderVerdict::kNotUsable;
  // Room beyond the path limit: a folder too long is told so, not taken for a wrong one.
  std::wstring full(1024, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // Zero is failure; a length at or beyond the buffer is the size needed, so the path did not fit.
  if (length == 0 || length >= full.size()) return FolderVerdict::kNotUsable;
  full.resize(length);
  path = full;
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  if (ContainsRefusedUnit(std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), path.size())))
    return FolderVerdict::kChinese;
  const std::string ansi = win::WideToAnsi(path);
  // A path that does not come back unchanged from ANSI cannot be spelled by the code page.
  if (win::AnsiToWide(ansi) != path) return FolderVerdict::kNotInCodePage;
  const FolderVerdict verdict = CheckPlace(ansi, InstallDepth{});
  // ansiFolder is written only on acceptance, so a refusal leaves the caller's value as it was.
  if (verdict == FolderVerdict::kAccepted) ansiFolder = ansi;
  return verdict;
}

FolderVerdict CheckInstallFolder(const std::string& ansiFolder, const InstallDepth* depth) {
  return CheckPlace(ansiFolder, depth ? *depth : InstallDepth{});
}

bool FolderCanBeMade(const std::wstring& folder) {
  std::wstring path = folder;
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  for (;;) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // The first existing part decides: a directory can hold the rest, a file cannot.
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const DWORD error = ::GetLastError();
    // A file on the way reads as a missing path below it.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_DIRECTORY) return true;
    if (path.size() <= 3 && path.size() >= 2 && path[1] == L':') return false;  // no such drive
    std::wstring parent = ParentFolder(path);
    // A parent that comes back as a bare "C:" gets its separator, so the drive root is queried and
    // not that drive's current folder.
    if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
    // A network share's root is as far as a walk can tell.
    if (parent.size() < 3 || parent == path || (parent[0] == L'\\' && parent.find(L'\\', 2) == std::wstring::npos))
      return true;
    path = std::move(parent);
  }
}

std::wstring FolderRefusalText(FolderVerdict verdict, const std::wstring& folder, size_t longest) {
  const std::wstring named = L"不能安装到“" + folder + L"”：";
  switch (verdict) {
    case FolderVerdict::kChinese:
      return L"岚舟模拟器不支持中文路径安装，请重新选择路径!";
    case FolderVerdict::kNotInCodePage:
      return named + L"路径中有本系统无法表示的字符。";
    case FolderVerdict::kNotUsable:
      return named + L"请给出完整路径（如 D:\\Apps\\QXSimulator），不能是磁盘根目录或系统文件夹。";
    case FolderVerdict::kInsideWindows:
      return named + L"它位于 Windows 文件夹中，请选择其他文件夹。";
    case FolderVerdict::kCannotBeMade:
      return named + L"无法创建此文件夹（路径中有同名的文件，或磁盘不存在）。";
    case FolderVerdict::kTooDeep:
      if (longest == 0) return named + L"路径太长，安装包中的文件路径超过系统限制的 260 个字符。";
      return named + L"路径太长，其中文件的路径会超过系统限制的 260 个字符。请选择不超过 " + std::to_wstring(longest) +
             L" 个字符的文件夹。";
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
  // The item list is freed whether or not it produced a path.
  bool gotPath = ::SHGetPathFromIDListA(item, buffer) != FALSE;
  ::CoTaskMemFree(item);
  if (!gotPath) return {};
  return buffer;
}

}  // namespace qx
