// The SHA-256 of files as the update check reads them: hundreds of MB in
// thousands of files before the user's click gets an answer. The system's
// hashing (CNG, which uses the processor's SHA instructions: about ten
// times ours on one core) where the system has it, ours elsewhere.
#pragma once

#include <cstdint>
#include <string>

namespace qx::install {

// True when the file at `path` has `size` bytes whose SHA-256 is `sha256`
// (lower-case hex). Read with every share mode, as a program of the
// product may have it open. Safe on several threads at once.
bool FileHasBytes(const std::wstring& path, uint64_t size, const std::string& sha256);

}  // namespace qx::install
