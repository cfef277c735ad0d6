// The installer's command line: what an administrator's script or
// deployment tool may ask for. Pure logic: no Windows headers.
#pragma once

#include <string>
#include <string_view>

namespace qx::install {

struct SetupSwitches {
  bool unattended = false;   // /S: no window, no message box; the exit code says how it ended
  bool usage = false;        // /?
  bool noDesktop = false;    // /NODESKTOP
  bool noPin = false;        // /NOPIN
  bool noAutoStart = false;  // /NOAUTOSTART
  std::wstring folder;       // /D=<folder>, as written (empty: the default folder)
  std::wstring logFile;      // /LOG=<file>
  // The first word that is not a switch of ours, or a switch without its
  // value; empty when the whole line was understood.
  std::wstring mistake;
};

// Words are separated by blanks; double quotes group a word and are
// dropped. Switches are read in any letter case. /D= takes the rest of
// the line, blanks included and unquoted (so it must come last); quotes
// around the whole folder are dropped too.
SetupSwitches ParseSetupSwitches(std::wstring_view arguments);

// The text /? shows.
std::wstring SetupUsageText();

}  // namespace qx::install
