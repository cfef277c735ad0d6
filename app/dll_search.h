// An installer usually starts from the Downloads folder, where other files
// lie, and runs elevated: the first thing it does is take DLLs from the
// system folder only.
#pragma once

#include <windows.h>

namespace qx {

// SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32), looked up at run
// time because older systems lack it; false where it is missing or refused.
bool RestrictDllSearchToSystemFolder();

// Loads a DLL from the system folder only, also where the restriction above
// is missing: by full path there, its own imports searched from there.
// Null when the system has no such DLL. The caller frees it.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

}  // namespace qx
