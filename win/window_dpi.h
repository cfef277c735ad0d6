// The DPI a window is shown at, on every system from Windows 7 up: the
// per-window answer where the system has it, the screen's otherwise.
#pragma once

#include <windows.h>

namespace qx::win {

// WM_DPICHANGED, which older headers lack.
inline constexpr UINT kDpiChangedMessage = 0x02E0;

// GetDpiForWindow (Windows 10 1607 and later), else the screen's
// LOGPIXELSX; 96 when neither answers.
int WindowDpi(HWND window);

}  // namespace qx::win
