// Asks the user to close the programs that hold files of the earlier install.
#pragma once

#include <windows.h>

#include <vector>

#include "system/held_files.h"

namespace qx {

// A warning box owned by `owner` naming the held files and their holders,
// with 重试 (the default) and 取消. True for 重试; false for 取消, Escape or a
// box that could not be shown. Nothing held asks nothing: true. Unattended,
// false, with a text that names no button.
bool AskAboutHeldFiles(HWND owner, const std::vector<HeldFile>& held);

}  // namespace qx
