/*
 * Helpers for the system tests. LoadSettingsText writes text to a fresh info.ini and reloads the
 * settings singleton from it. HelperProgram finds a file beside the running test program.
 * ReadShortcut opens a .lnk through the shell-link COM object twice, ANSI and UTF-16, and also
 * reads its raw header. The wide file helpers work on UTF-16 paths that the ANSI code page may not
 * be able to express.
 */
#include "system_support.h"

#include <windows.h>
#include <shlobj.h>

#include "app/ini_info.h"
#include "temp_folder.h"
#include "win/com.h"
#include "win/text_convert.h"

namespace qx::test {

const char* const kDisplayNameGbk = "\xE1\xB0\xD6\xDB\xC4\xA3\xC4\xE2\xC6\xF7";
const wchar_t* const kDisplayNameWide = L"\u5C9A\u821F\u6A21\u62DF\u5668";

void LoadSettingsText(const std::string& text) {
  // The counter gives each call its own folder name, settings-1, settings-2 and so on, so
  // successive loads in one run never share a file.
  static int counter = 0;
  TempFolder folder("settings-" + std::to_string(++counter));
  WriteFile(folder / "info.ini", text);
  // Cleared first, so no key from an earlier call remains beside this text's keys.
  CIniInfoManager::Instance().Clear();
  LoadSettings(folder / "info.ini");
}

std::string HelperProgram(const char* fileName) {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  // rfind keeps the trailing backslash through +1; if the path held no backslash, npos+1 wraps to
  // 0 and only the bare fileName is returned.
  return folder.substr(0, folder.rfind('\\') + 1) + fileName;
}

ShortcutContent ReadShortcut(const std::wstring& linkPath) {
  ShortcutContent content;
  // Declared before the COM pointers, so they are released before COM is uninitialised, because
  // locals are destroyed in reverse order.
  win::ScopedCoInitialize com;
  win::ComPtr<IShellLinkA> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.ReceiveVoid())))
    return content;
  win::ComPtr<IPersistFile> file = link.As<IPersistFile>(IID_IPersistFile);
  if (!file || FAILED(file->Load(linkPath.c_str(), STGM_READ))) return content;
  content.loaded = true;
  char text[MAX_PATH] = {};
  // SLGP_RAWPATH asks for the stored path text without expanding environment strings.
  link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  content.target = text;
  char description[MAX_PATH] = {};
  link->GetDescription(description, MAX_PATH);
  content.description = description;
  win::ComPtr<IShellLinkW> wide;
  if (SUCCEEDED(
          ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, wide.ReceiveVoid()))) {
    win::ComPtr<IPersistFile> wideFile = wide.As<IPersistFile>(IID_IPersistFile);
    // The item list, which the shell starts the target by: Wine keeps the
    // location's path text in the ANSI code page only.
    wchar_t path[MAX_PATH] = {};
    PIDLIST_ABSOLUTE items = nullptr;
    // SHGetPathFromIDListW fails on an item list that is not a file-system path, leaving
    // wideTarget empty; CoTaskMemFree accepts the null left when GetIDList fails.
    if (wideFile && SUCCEEDED(wideFile->Load(linkPath.c_str(), STGM_READ)) && SUCCEEDED(wide->GetIDList(&items)) &&
        items && ::SHGetPathFromIDListW(items, path))
      content.wideTarget = path;
    ::CoTaskMemFree(items);
  }
  HANDLE raw = ::CreateFileW(linkPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (raw != INVALID_HANDLE_VALUE) {
    // Sixty-four bytes cover offsets 0x3C to 0x3F, where the header keeps the show command as a
    // little-endian 32-bit value. A short read leaves showCommand at -1.
    unsigned char header[0x40] = {};
    DWORD read = 0;
    if (::ReadFile(raw, header, sizeof header, &read, nullptr) && read == sizeof header)
      content.showCommand = header[0x3C] | header[0x3D] << 8 | header[0x3E] << 16 | header[0x3F] << 24;
    ::CloseHandle(raw);
  }
  return content;
}

std::wstring Wide(const std::string& ansi) { return win::AnsiToWide(ansi); }

// True for folders as well as files, since only failure of the attribute query counts.
bool WideExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteWideFile(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file at this path; failure to open is silent.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace qx::test
