// The path of the running program's own file, at any length.
#pragma once

#include <string>

namespace qx::win {

// Empty when the system cannot say.
std::wstring OwnProgramPath();

}  // namespace qx::win
