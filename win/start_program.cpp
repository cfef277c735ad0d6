/*
 * Starts a process from a wide command line and returns without waiting for it. The new process
 * gets this process's standard error and, on request, a hidden window.
 */
#include "win/start_program.h"

#include <windows.h>

#include <vector>

#include "win/scoped.h"

namespace qx::win {

bool StartProgram(const std::wstring& commandLine, const std::wstring& folder, bool hidden) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // Standard handles are always passed, so the child's input and output handles are null.
  // wShowWindow counts only when hidden adds STARTF_USESHOWWINDOW.
  startup.dwFlags = STARTF_USESTDHANDLES | (hidden ? STARTF_USESHOWWINDOW : 0);
  startup.wShowWindow = SW_HIDE;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  // The system may write into the command line: a copy of any length.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process))
    return false;
  // Both handles are wrapped only to be closed here; the child keeps running unwatched.
  ScopedHandle thread(process.hThread), handle(process.hProcess);
  return true;
}

}  // namespace qx::win
