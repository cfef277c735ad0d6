// Removing an install the record proves, in two parts while the original
// uninstaller waits: everything that proves the install but its folders,
// the original's running image moved out last; then the emptied folders.
#pragma once

#include <string>
#include <vector>

#include "uninstall/install_record.h"

namespace qx::uninstall {

struct RemovalOutcome {
  int code = kRemoved;
  std::vector<std::wstring> held;  // files that stayed (kIncomplete): listed ones relative, others whole
  std::wstring movedOriginal;      // where the original's image went (see MoveOutOfFolder)
};

// Stops the product's programs, deletes the listed files except the
// original uninstaller and the record, the prerequisite's setup files and
// the reinstall's leftover folders, then the staged report program; moves
// the original's image out of the folder (when the list names it) and
// deletes the main program last; when none stays in use, removes the
// shortcuts, the pin, the auto-start entries, the record and the uninstall
// entry. When some do, everything else stays (the original's image moved
// back) so that the user can try again; a record that stays keeps the
// entry (kIncomplete either way).
RemovalOutcome RemoveInstall(const InstallRecord& record, const std::wstring& originalProgram);

struct Remains {
  std::vector<std::wstring> kept;  // what the install did not bring: the user's
  std::vector<std::wstring> left;  // the install's that could not go ("" for the folder itself)
};
// The emptied folders and the install folder when empty; then what stays.
Remains FinishRemoval(const InstallRecord& record);

}  // namespace qx::uninstall
