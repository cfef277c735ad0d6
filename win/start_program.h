// The one way a command line is started: wide, so that paths and settings
// names reach the new process as written, whatever the system's code page.
#pragma once

#include <string>

namespace qx::win {

// Starts a command line (its program quoted) with this process's standard
// error, hidden when asked, in `folder` (the program's own: never the
// caller's, which a deployment tool sets to the system folder); true when
// the process was created. Never waits.
bool StartProgram(const std::wstring& commandLine, const std::wstring& folder, bool hidden = false);

}  // namespace qx::win
