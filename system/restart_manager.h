// The system's Restart Manager, asked only which programs hold some files.
#pragma once

#include <string>
#include <vector>

#include "system/file_holders.h"

namespace qx {

// The programs that hold any of `paths` (full paths), as one list: the list
// does not say which program holds which file. Each named as the Restart
// Manager names it, else by its executable's file name. Empty where the
// system has no Restart Manager or it lists nothing. One session, the paths
// registered in batches.
std::vector<FileHolder> ProgramsHoldingFiles(const std::vector<std::wstring>& paths);

}  // namespace qx
