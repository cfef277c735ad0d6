/*
 * Hands an uninstall over to a worker process that runs from a copy of this program, so the
 * install folder and the original program in it can be removed. RunWorkerCopy makes the copy in
 * the temporary folder, held open for delete-on-close through an inheritable handle. It starts the
 * copy with an inherited pipe writer and a handle to this process, then blocks reading the
 * worker's report. In the worker, Original rebuilds those handles from its arguments, ReportResult
 * writes the code and text, and WaitForEnd waits for the original process. MoveOutOfFolder and
 * DeleteMovedImage rename a running image out of the folder and delete it once it is released.
 */
#include "uninstall/hand_over.h"

#include <windows.h>

#include <cstdint>

#include "app/listed_removal.h"
#include "core/path.h"
#include "win/debug_log.h"
#include "win/own_program.h"

namespace qx::uninstall {
namespace {

// Clears the read-only attribute first, since DeleteFileW refuses read-only files.
void DeleteCopy(const std::wstring& copy) {
  ::SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(copy.c_str());
}

// Handle values cross the command line as numbers; Original turns them back into handles.
uint64_t HandleNumber(HANDLE handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }

// A name of our own in `folder` (with its trailing "\"): never a file that was there.
std::wstring FreshName(const std::wstring& folder, const wchar_t* prefix, int attempt) {
  // For example, process 4120, attempt 0 and prefix qx-uninstall- give folder +
  // "qx-uninstall-4120-0.exe"; the attempt counts up past names that are taken.
  return folder + prefix + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) + L".exe";
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Empty when the volume cannot be found.
std::wstring VolumeOf(const std::wstring& path) {
  wchar_t volume[MAX_PATH + 1] = {};
  return ::GetVolumePathNameW(path.c_str(), volume, MAX_PATH) ? std::wstring(volume) : std::wstring();
}

// A rename only: a copy to another volume would leave the running image behind.
std::wstring MoveTo(const std::wstring& file, const std::wstring& folder, const wchar_t* prefix) {
  // Tries up to 100 names and skips existing ones; a move that fails for any reason other than the
  // name being taken stops the search and returns empty.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = FreshName(folder, prefix, attempt);
    if (Exists(path)) continue;
    if (::MoveFileExW(file.c_str(), path.c_str(), 0)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return {};
}

// A box's text is a few lines; anything longer is no report of ours.
constexpr int32_t kLongestText = 16 << 10;

// Loops because one pipe read may return fewer bytes than asked; a zero-byte read means every
// writer has closed, and counts as failure.
bool ReadAll(HANDLE pipe, void* buffer, size_t size) {
  char* at = static_cast<char*>(buffer);
  while (size > 0) {
    DWORD read = 0;
    if (!::ReadFile(pipe, at, static_cast<DWORD>(size), &read, nullptr) || read == 0) return false;
    at += read;
    size -= read;
  }
  return true;
}

}  // namespace

// The path is empty when program or folder is empty, when 100 tries find no free name, or when a
// copy fails; a usable result needs a valid handle.
TemporaryCopy CopyDeletedOnClose(const std::wstring& program, const std::wstring& folder) {
  TemporaryCopy copy;
  if (program.empty() || folder.empty()) return copy;
  for (int attempt = 0; attempt < 100 && copy.path.empty(); ++attempt) {
    const std::wstring path = FreshName(folder, L"qx-uninstall-", attempt);
    if (Exists(path)) continue;
    // TRUE makes the copy fail rather than overwrite, so a name taken meanwhile moves on to the
    // next attempt.
    if (::CopyFileW(program.c_str(), path.c_str(), TRUE)) {
      copy.path = path;
    } else if (::GetLastError() != ERROR_FILE_EXISTS) {
      DeleteCopy(path);  // a copy cut short (a full disk)
      return copy;
    }
  }
  if (copy.path.empty()) return copy;
  ::SetFileAttributesW(copy.path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Inheritable, so the started worker still holds the copy open after this process closes its own
  // handle.
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  copy.deleteOnClose.Reset(::CreateFileW(copy.path.c_str(), DELETE | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                         &inherited, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  // A copy that cannot be held is deleted at once while path stays set, so callers test the
  // handle, not the path.
  if (!copy.deleteOnClose.Valid()) DeleteCopy(copy.path);
  return copy;
}

std::wstring TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  // GetTempPathW returns the length without the terminator, or the size needed when the buffer is
  // too small, so anything above MAX_PATH yields empty.
  return n > 0 && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

std::wstring MoveOutOfFolder(const std::wstring& file, const std::wstring& folder) {
  const std::wstring temp = TemporaryFolder();
  // The temporary folder is used only on the same volume, where the move is a rename; otherwise
  // the file goes to the install folder's parent, hidden, with a ~ prefix.
  if (!temp.empty() && SameFileName(VolumeOf(temp), VolumeOf(folder))) {
    const std::wstring moved = MoveTo(file, temp, L"qx-uninstall-");
    if (!moved.empty()) return moved;
  }
  const std::wstring beside = ParentFolder(folder);
  // A folder with no parent leaves nowhere to move the file.
  if (beside.empty()) return {};
  const std::wstring moved = MoveTo(file, JoinPath(beside, L""), L"~qx-uninstall-");
  if (!moved.empty()) ::SetFileAttributesW(moved.c_str(), FILE_ATTRIBUTE_HIDDEN);
  return moved;
}

void DeleteMovedImage(const std::wstring& moved) {
  if (moved.empty()) return;
  ::SetFileAttributesW(moved.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The system lets go of an ended process's image a moment after its end.
  for (int attempt = 0; attempt < 40; ++attempt) {
    // Done when the delete works or the file is already gone.
    if (::DeleteFileW(moved.c_str()) || !Exists(moved)) return;
    ::Sleep(50);
  }
  // After 40 failed tries 50 ms apart, about 2 s, the file is left for removal at the next system
  // start.
  win::DebugLogW(L"uninstall: %ls goes at the next start (%lu)\n", moved.c_str(), ::GetLastError());
  ::MoveFileExW(moved.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

WorkerReport RunWorkerCopy(const std::wstring& folder, const std::wstring& originalProgram, bool silent) {
  // Held by us until the worker runs, then by the worker alone.
  TemporaryCopy copy = CopyDeletedOnClose(win::OwnProgramPath(), TemporaryFolder());
  // Without a held copy there is nothing to run, and an empty report is returned.
  if (!copy.deleteOnClose.Valid()) return {};
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return {};
  // The reader stays with this process and is made non-inheritable; only the writer goes to the
  // worker.
  win::ScopedHandle reader(readEnd), writer(writeEnd);
  ::SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
  win::ScopedHandle self;
  // An inheritable handle to this process with only SYNCHRONIZE and limited query rights, enough
  // for the worker to wait for it.
  if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), self.Receive(),
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
    return {};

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
    return {};  // closing the handle deletes the copy
  }
  win::ScopedHandle thread(process.hThread), child(process.hProcess);
  // The worker inherited its own handle at CreateProcess, so closing ours now does not delete the
  // copy.
  copy.deleteOnClose.Reset();
  writer.Reset();  // the worker holds the only writer: its end ends our read
  // The code, the text's length in characters, the text.
  WorkerReport report;
  int32_t head[2] = {};
  // head[0] is the code and head[1] the text length in wchar_t; a negative length or one above 16
  // << 10 = 16384 is rejected. For example, a 3-character text arrives as 8 + 6 = 14 bytes.
  if (!ReadAll(reader.Get(), head, sizeof head) || head[1] < 0 || head[1] > kLongestText) return {};
  report.text.resize(static_cast<size_t>(head[1]));
  if (!ReadAll(reader.Get(), report.text.data(), report.text.size() * sizeof(wchar_t))) return {};
  report.code = head[0];
  return report;
}

// The handle numbers are kept only when they check out: the pipe must be a pipe, and the process
// must be another process, not this one.
Original::Original(const Arguments& args) {
  HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(args.resultPipe));
  HANDLE process = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(args.originalProcess));
  if (::GetFileType(pipe) == FILE_TYPE_PIPE) pipe_.Reset(pipe);
  const DWORD id = ::GetProcessId(process);
  if (id != 0 && id != ::GetCurrentProcessId()) process_.Reset(process);
}

void Original::ReportResult(int code, const std::wstring& text) {
  if (!pipe_.Valid()) return;
  // Cut to kLongestText characters, so the length always passes the reader's check.
  const std::wstring shown = text.substr(0, kLongestText);
  const int32_t head[2] = {code, static_cast<int32_t>(shown.size())};
  std::string message(reinterpret_cast<const char*>(head), sizeof head);
  message.append(reinterpret_cast<const char*>(shown.data()), shown.size() * sizeof(wchar_t));
  DWORD written = 0;
  ::WriteFile(pipe_.Get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
  // Closing the only writer ends the original's read; a second ReportResult writes nothing.
  pipe_.Reset();
}

bool Original::WaitForEnd(unsigned long milliseconds) {
  // False on an invalid handle, on timeout and on a failed wait.
  return process_.Valid() && ::WaitForSingleObject(process_.Get(), milliseconds) == WAIT_OBJECT_0;
}

}  // namespace qx::uninstall
