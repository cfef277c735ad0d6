// The run's log (/LOG=<file>): each step of the install with its result, as
// UTF-8 lines with the local time. Every line goes to the file at once, so a
// run that is killed leaves what it did. Without a log every call is a no-op.
#pragma once

#include <string>
#include <string_view>

namespace qx::win {

// Appends to `path` (made when missing). False when it cannot be written.
bool OpenRunLog(const std::wstring& path);
bool RunLogOpen();
void RunLog(std::wstring_view line);
// printf-style; the format and ASCII arguments only (paths go through RunLog).
void RunLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qx::win
