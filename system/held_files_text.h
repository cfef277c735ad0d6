// The question put to the user when files of the earlier install are held.
// Pure logic: no Windows headers.
#pragma once

#include <string>
#include <vector>

#include "system/held_files.h"

namespace qx {

// What is shown per file and at most how many files.
inline constexpr size_t kHeldFilesShown = 10;
inline constexpr size_t kHoldersShown = 3;

// A line per held file, "path（holder、holder）" or the path alone when no
// holder is known; past kHeldFilesShown files a line "等 N 个文件" (N counts
// all of them). Control characters in names become blanks, so that no name
// can start a line of its own. Unattended, nobody can press a button: the
// text then ends with what to do before the next run.
std::wstring HeldFilesText(const std::vector<HeldFile>& held, bool unattended = false);

}  // namespace qx
