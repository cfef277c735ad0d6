/*
 * Shows the warning box, worded for unattended runs when win::Unattended() says so, and turns only
 * the Retry button into true.
 */
#include "system/held_files_prompt.h"

#include "system/held_files_text.h"
#include "win/unattended.h"

namespace qx {

bool AskAboutHeldFiles(HWND owner, const std::vector<HeldFile>& held) {
  if (held.empty()) return true;
  return win::ShowMessage(owner, HeldFilesText(held, win::Unattended()), L"岚舟模拟器 安装",
                          MB_RETRYCANCEL | MB_ICONWARNING | MB_DEFBUTTON1) == IDRETRY;
}

}  // namespace qx
