#include "win/own_program.h"

#include <windows.h>

#include <vector>

namespace qx::win {

std::wstring OwnProgramPath() {
  // Long enough for any path the system allows: a truncated name would be
  // another file's.
  std::vector<wchar_t> buffer(32768);
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return n > 0 && n < buffer.size() ? std::wstring(buffer.data(), n) : std::wstring();
}

}  // namespace qx::win
