/*
 * Limits DLL loading to the system folder: once for the whole process where the system offers it,
 * and for each DLL by search flag or by its full system path.
 */
#include "app/dll_search.h"

#include <string>

#include "core/path.h"

namespace qx {

bool RestrictDllSearchToSystemFolder() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return false;
  auto set = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
  return set && set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE LoadSystemLibrary(const wchar_t* fileName) {
  // Systems without the search flags refuse it as an invalid parameter.
  if (HMODULE module = ::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
  wchar_t system[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  // Zero is failure; MAX_PATH or more means the buffer was too short, so no truncated path is
  // tried.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = JoinPath(std::wstring_view(system, length), fileName);
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace qx
