#include "system/held_files.h"

#include <windows.h>

#include <algorithm>
#include <thread>

#include "app/listed_removal.h"
#include "core/path.h"
#include "system/file_holders.h"
#include "system/processes.h"
#include "system/restart_manager.h"
#include "win/scoped.h"

namespace qx {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct Candidate {
  size_t index = 0;  // in the list given
  std::wstring path;
  bool heldOpen = false;
  std::vector<FileHolder> runningImage;
};

// The open a rename needs: delete access, everything shared. It fails with
// a sharing violation while another process has the file open without
// delete sharing, which is what stops the move. A read-only bit does not
// stop it, and a refusal by the file's rights is nothing that closing a
// program would change: neither counts.
bool HeldOpen(const std::wstring& path) {
  win::ScopedHandle file(
      ::CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.Valid()) return false;
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Each file opened once, on a few threads: an open costs a round trip to
// the system (a tenth of a millisecond under Wine, thousands of files).
void MarkHeldOpen(std::vector<Candidate>& files) {
  const size_t threads = std::min<size_t>(4, std::max<size_t>(1, std::thread::hardware_concurrency()));
  const size_t share = (files.size() + threads - 1) / threads;
  std::vector<std::thread> workers;
  for (size_t begin = share; begin < files.size(); begin += share)
    workers.emplace_back([&files, begin, end = std::min(files.size(), begin + share)] {
      for (size_t i = begin; i < end; ++i) files[i].heldOpen = HeldOpen(files[i].path);
    });
  for (size_t i = 0; i < std::min(share, files.size()); ++i) files[i].heldOpen = HeldOpen(files[i].path);
  for (std::thread& worker : workers) worker.join();
}

std::vector<Candidate> Candidates(const std::wstring& folder, const std::vector<std::wstring>& relativeFiles) {
  std::vector<Candidate> files(relativeFiles.size());
  for (size_t i = 0; i < relativeFiles.size(); ++i) {
    files[i].index = i;
    files[i].path = JoinPath(folder, relativeFiles[i]);
  }
  return files;
}

// Without trailing separators, a drive root apart: joined paths get one.
std::wstring Trimmed(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

// A path whole and with long names, so that two spellings of one file
// compare equal.
std::wstring LongSpelling(const std::wstring& path) {
  wchar_t full[MAX_PATH * 2];
  const DWORD fullLength = ::GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
  if (fullLength == 0 || fullLength >= MAX_PATH * 2) return path;
  wchar_t longer[MAX_PATH * 2];
  const DWORD longLength = ::GetLongPathNameW(full, longer, MAX_PATH * 2);
  return Trimmed(longLength == 0 || longLength >= MAX_PATH * 2 ? std::wstring(full, fullLength)
                                                               : std::wstring(longer, longLength));
}

// A running program's own executable can be renamed on Windows but not
// deleted, and the old version would go on running: it counts as held.
void MarkRunningImages(const std::wstring& folder, const std::vector<std::wstring>& relativeFiles,
                       std::vector<Candidate>& files) {
  std::wstring base = LongSpelling(folder);
  if (base.empty() || base.back() != L'\\') base += L'\\';
  for (const RunningImage& image : RunningImages()) {
    // A program started by its short name keeps that spelling.
    const std::wstring path = image.path.find(L'~') == std::wstring::npos ? image.path : LongSpelling(image.path);
    if (path.size() <= base.size() || !SameFileName(path.substr(0, base.size()), base)) continue;
    const std::wstring relative = path.substr(base.size());
    for (Candidate& file : files)
      if (SameFileName(relativeFiles[file.index], relative))
        file.runningImage.push_back({image.processId, path.substr(path.rfind(L'\\') + 1)});
  }
}

}  // namespace

std::vector<HeldFile> FindHeldFiles(const std::wstring& givenFolder, const std::vector<std::wstring>& relativeFiles) {
  const std::wstring folder = Trimmed(givenFolder);
  if (relativeFiles.empty()) return {};
  std::vector<Candidate> files = Candidates(folder, relativeFiles);
  MarkHeldOpen(files);
  std::vector<std::wstring> openPaths;
  for (const Candidate& file : files)
    if (file.heldOpen) openPaths.push_back(file.path);
  MarkRunningImages(folder, relativeFiles, files);
  // Asked only when something is held open: the usual case needs no session.
  const std::vector<FileHolder> listed = ProgramsHoldingFiles(openPaths);
  std::vector<HeldFile> held;
  for (const Candidate& file : files)
    if (file.heldOpen || !file.runningImage.empty())
      held.push_back({relativeFiles[file.index], HolderNames(file.runningImage, file.heldOpen, listed)});
  return held;
}

}  // namespace qx
