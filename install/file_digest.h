// The SHA-256 of files as the update check reads them: hundreds of MB in
// thousands of files before the user's click gets an answer. The
// processor's SHA instructions where it has them; else the system's hashing
// (CNG, faster than plain code); ours elsewhere.
#pragma once

#include <cstdint>
#include <string>

namespace qx::install {

// What a file's bytes were seen with: a later look that finds the same
// size and time needs no second reading.
struct FileStamp {
  bool present = false;
  uint64_t size = 0;
  uint64_t written = 0;  // last write time, FILETIME units

  bool operator==(const FileStamp&) const = default;
};

// True when the file at `path` has `size` bytes whose SHA-256 is `sha256`
// (lower-case hex); `seen` gets its stamp. Read with every share mode, as a
// program of the product may have it open. Safe on several threads at once.
bool FileHasBytes(const std::wstring& path, uint64_t size, const std::string& sha256, FileStamp& seen);

// The stamp of what stands at `path` now (not present when nothing does).
FileStamp StampOf(const std::wstring& path);

}  // namespace qx::install
