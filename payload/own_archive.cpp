/*
 * Runs the archive envelope check against an installer file through a Win32 handle, so offsets and
 * sizes stay 64-bit. FileReader opens the file for shared reading and hands out a ReadAt callback
 * that seeks and reads through that one handle. CheckOwnArchive uses the same callback both to
 * find the search start and to check the envelope. It takes the certificate table from the
 * program's own loaded headers and logs the verdict with the elapsed microseconds.
 */
#include "payload/own_archive.h"

#include <windows.h>

#include "payload/extract.h"
#include "win/debug_log.h"
#include "win/own_program.h"
#include "win/scoped.h"

namespace qx::payload {
namespace {

// The loader mapped our headers from the file: the security directory there
// is the file's own.
CertificateTable OwnCertificateTable() {
  // GetModuleHandleW(nullptr) is the base of the running program's image, where the DOS header's
  // e_lfanew leads to the NT headers.
  const auto* base = reinterpret_cast<const BYTE*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& security = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY];
  return {security.VirtualAddress, security.Size};
}

class FileReader {
 public:
  explicit FileReader(const std::wstring& path)
      : file_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}

  int64_t Size() const {
    LARGE_INTEGER size{};
    // A handle that failed to open, or a failed size query, gives -1.
    return file_ && ::GetFileSizeEx(file_.Get(), &size) ? size.QuadPart : -1;
  }

  ReadAt Reader() const {
    // The callback captures this, so it must not outlive its FileReader; it succeeds only when all
    // n bytes are read starting at offset.
    return [this](int64_t offset, char* buf, size_t n) {
      LARGE_INTEGER at{};
      at.QuadPart = offset;
      if (!::SetFilePointerEx(file_.Get(), at, nullptr, FILE_BEGIN)) return false;
      DWORD got = 0;
      return ::ReadFile(file_.Get(), buf, static_cast<DWORD>(n), &got, nullptr) && got == n;
    };
  }

 private:
  win::ScopedHandle file_;
};

}  // namespace

EnvelopeResult CheckArchiveFile(const std::wstring& path, int64_t searchStart, CertificateTable certificate) {
  const FileReader file(path);
  return CheckArchiveEnvelope(file.Reader(), file.Size(), searchStart, certificate);
}

EnvelopeResult CheckOwnArchive() {
  LARGE_INTEGER frequency{}, started{}, ended{};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&started);
  const FileReader file(win::OwnProgramPath());
  const ReadAt read = file.Reader();
  const int64_t size = file.Size();
  // The search start as the engine will take it, read through the same handle.
  const int64_t searchStart = size > 0 ? FindSearchStart(PayloadMarker(), size, read) : 0;
  const EnvelopeResult result = CheckArchiveEnvelope(read, size, searchStart, OwnCertificateTable());
  ::QueryPerformanceCounter(&ended);
  win::DebugLog("payload check: %s in %lld us%s%s\n", VerdictName(result.verdict),
                static_cast<long long>((ended.QuadPart - started.QuadPart) * 1000000 / frequency.QuadPart),
                result.reason.empty() ? "" : ": ", result.reason.c_str());
  return result;
}

}  // namespace qx::payload
