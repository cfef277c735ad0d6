#include "system/held_files_prompt.h"

#include "system/held_files_text.h"

namespace qx {

bool AskAboutHeldFiles(HWND owner, const std::vector<HeldFile>& held) {
  if (held.empty()) return true;
  return ::MessageBoxW(owner, HeldFilesText(held).c_str(), L"岚舟模拟器 安装",
                       MB_RETRYCANCEL | MB_ICONWARNING | MB_DEFBUTTON1) == IDRETRY;
}

}  // namespace qx
