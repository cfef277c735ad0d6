// Who holds a held file, from the two sources there are: the processes
// running it as their image, and the system's list of the programs that hold
// any of the held files (one list for all of them). Pure logic: no Windows
// headers.
#pragma once

#include <string>
#include <vector>

namespace qx {

struct FileHolder {
  unsigned long processId = 0;
  std::wstring name;  // "" when unknown
};

// The names to show for one held file, each once, in the order met:
// its own image's processes first, then, for a file held open, the list's
// processes (the list cannot say which of the held files each one holds).
// The list's name wins for a process both know; nameless processes are left
// out.
std::vector<std::wstring> HolderNames(const std::vector<FileHolder>& runningImage, bool heldOpen,
                                      const std::vector<FileHolder>& listed);

}  // namespace qx
