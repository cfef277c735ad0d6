// Reading a small file whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qx::win {

// The file's bytes; nothing when it cannot be opened or read, or is larger
// than `limit` bytes.
std::optional<std::string> ReadWholeFile(const std::wstring& path, size_t limit);

// Writes `bytes` to path + ".new", flushes it to the disk and puts it in
// place of `path` in one rename: a reader finds the old file or the new
// one, never a part. False when any step fails (`path` is then unchanged).
bool ReplaceWholeFile(const std::wstring& path, std::string_view bytes);

// Copies `from` to `to` + ".new" and puts it in place of `to` in one rename,
// the same way: a kill mid-copy leaves `to` as it was. The ".new" file goes
// when a step fails.
bool CopyWholeFile(const std::wstring& from, const std::wstring& to);

}  // namespace qx::win
