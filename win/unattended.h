// Whether a person watches this run. Unattended (/S) no window shows and no
// message box: every box the installer has goes through ShowMessage, which
// then writes its text to the log and takes the answer that changes nothing.
#pragma once

#include <windows.h>

#include <string_view>

namespace qx::win {

void SetUnattended();
bool Unattended();

// MessageBoxW, or unattended the log line "message: <text>" and IDCANCEL
// for a box that can be cancelled (IDNO for yes/no), else IDOK.
int ShowMessage(HWND owner, std::wstring_view text, const wchar_t* caption, UINT type);

}  // namespace qx::win
