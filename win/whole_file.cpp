/*
 * Reads small files whole and replaces files through a sibling ".new" file. The ".new" file is
 * renamed over the target with write-through, so a reader sees either the old file or the new one.
 */
#include "win/whole_file.h"

#include <cstdint>

#include "win/scoped.h"

namespace qx::win {

// FILE_SHARE_READ only: opening fails while another handle holds the file for writing.
std::optional<std::string> ReadWholeFile(const std::wstring& path, size_t limit) {
  ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file.Valid() || !::GetFileSizeEx(file.Get(), &size) || static_cast<uint64_t>(size.QuadPart) > limit)
    return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  // An empty file skips the read and returns an empty string, not nothing.
  if (!bytes.empty() &&
      (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()))
    return std::nullopt;
  return bytes;
}

bool ReplaceWholeFile(const std::wstring& path, std::string_view bytes) {
  // A ".new" file left by an earlier run is overwritten by CREATE_ALWAYS.
  const std::wstring fresh = path + L".new";
  {
    // The inner scope closes the handle before the rename, which could not move a file that is
    // still open without delete sharing.
    ScopedHandle file(
        ::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    DWORD written = 0;
    if (!::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !::FlushFileBuffers(file.Get()))
      return false;
  }
  return ::MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool CopyWholeFile(const std::wstring& from, const std::wstring& to) {
  const std::wstring fresh = to + L".new";
  // FALSE lets the copy overwrite a stale ".new" file. Only a failed copy or move reaches the
  // delete below.
  if (::CopyFileW(from.c_str(), fresh.c_str(), FALSE) &&
      ::MoveFileExW(fresh.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  ::DeleteFileW(fresh.c_str());
  return false;
}

}  // namespace qx::win
