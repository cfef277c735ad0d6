#include "uninstall/hand_over.h"

#include <windows.h>

#include "core/path.h"
#include "win/debug_log.h"
#include "win/own_program.h"

namespace qx::uninstall {
namespace {

void DeleteCopy(const std::wstring& copy) {
  ::SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(copy.c_str());
}

uint64_t HandleNumber(HANDLE handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace

TemporaryCopy CopyDeletedOnClose(const std::wstring& program, const std::wstring& folder) {
  TemporaryCopy copy;
  if (program.empty() || folder.empty()) return copy;
  // A name of our own: never a file that was there.
  for (int attempt = 0; attempt < 100 && copy.path.empty(); ++attempt) {
    const std::wstring path = folder + L"qx-uninstall-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(attempt) + L".exe";
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    if (::CopyFileW(program.c_str(), path.c_str(), TRUE)) {
      copy.path = path;
    } else if (::GetLastError() != ERROR_FILE_EXISTS) {
      DeleteCopy(path);  // a copy cut short (a full disk)
      return copy;
    }
  }
  if (copy.path.empty()) return copy;
  ::SetFileAttributesW(copy.path.c_str(), FILE_ATTRIBUTE_NORMAL);
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  copy.deleteOnClose.Reset(::CreateFileW(copy.path.c_str(), DELETE | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                         &inherited, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!copy.deleteOnClose.Valid()) DeleteCopy(copy.path);
  return copy;
}

std::wstring TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  return n > 0 && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

int RunWorkerCopy(const std::wstring& folder, const std::wstring& originalProgram, bool silent) {
  // Held by us until the worker runs, then by the worker alone.
  TemporaryCopy copy = CopyDeletedOnClose(win::OwnProgramPath(), TemporaryFolder());
  if (!copy.deleteOnClose.Valid()) return kFailed;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return kFailed;
  win::ScopedHandle reader(readEnd), writer(writeEnd);
  ::SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
  win::ScopedHandle self;
  if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), self.Receive(),
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
    return kFailed;

  Arguments worker;
  worker.silent = silent;
  worker.folder = folder;
  worker.originalProgram = originalProgram;
  worker.originalProcess = HandleNumber(self.Get());
  worker.resultPipe = HandleNumber(writer.Get());
  std::wstring line = WorkerCommandLine(copy.path, worker);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The worker's current folder is the temporary one: a process's current
  // folder cannot be removed, and the install folder must go.
  const std::wstring temp = TemporaryFolder();
  if (!::CreateProcessW(copy.path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, temp.c_str(), &startup,
                        &process)) {
    win::DebugLogW(L"uninstall: the worker did not start (%lu)\n", ::GetLastError());
    return kFailed;  // closing the handle deletes the copy
  }
  win::ScopedHandle thread(process.hThread), child(process.hProcess);
  copy.deleteOnClose.Reset();
  writer.Reset();  // the worker holds the only writer: its end ends our read
  int code = kFailed;
  DWORD read = 0;
  if (!::ReadFile(reader.Get(), &code, sizeof code, &read, nullptr) || read != sizeof code) code = kFailed;
  return code;
}

Original::Original(const Arguments& args) {
  HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(args.resultPipe));
  HANDLE process = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(args.originalProcess));
  if (::GetFileType(pipe) == FILE_TYPE_PIPE) pipe_.Reset(pipe);
  const DWORD id = ::GetProcessId(process);
  if (id != 0 && id != ::GetCurrentProcessId()) process_.Reset(process);
}

void Original::ReportResult(int code) {
  if (!pipe_.Valid()) return;
  DWORD written = 0;
  ::WriteFile(pipe_.Get(), &code, sizeof code, &written, nullptr);
  pipe_.Reset();
}

bool Original::WaitForEnd(unsigned long milliseconds) {
  return process_.Valid() && ::WaitForSingleObject(process_.Get(), milliseconds) == WAIT_OBJECT_0;
}

}  // namespace qx::uninstall
