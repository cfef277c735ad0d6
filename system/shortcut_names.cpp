/*
 * Builds the product's shortcut names and the taskbar-pin command line from plain strings, without
 * touching the system.
 */
#include "system/shortcut_names.h"

#include "core/path.h"

namespace qx {

std::string UninstallShortcutName(std::string_view displayName) {
  // The prefix bytes are joined to the display name without conversion, so the name must already
  // be in the same narrow encoding.
  return std::string("\xD0\xB6\xD4\xD8") + std::string(displayName);
}

std::wstring AutoStartShortcutName(std::wstring_view programFile) {
  if (programFile.size() < 4) return std::wstring(programFile);
  return std::wstring(programFile.substr(0, programFile.size() - 4));
}

std::wstring PinCommandLine(std::wstring_view installFolder, std::wstring_view mainProgram) {
  const auto quoted = [](const std::wstring& path) { return L"\"" + path + L"\""; };
  return quoted(JoinPath(installFolder, L"syspin")) + L" " + quoted(JoinPath(installFolder, mainProgram)) + L" c:5386";
}

}  // namespace qx
