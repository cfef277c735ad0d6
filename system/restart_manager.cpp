/*
 * Asks the Restart Manager which processes hold a set of files. RestartManager loads rstrtmgr.dll
 * at run time and looks up four entry points. Session opens a session and ends it on destruction,
 * RegisterFiles registers the paths in batches, and AffectedPrograms reads the list of processes.
 * ProgramsHoldingFiles runs these in that order and turns each listed process into a FileHolder.
 */
#include "system/restart_manager.h"

#include <windows.h>
#include <restartmanager.h>

#include <algorithm>

#include "app/dll_search.h"
#include "system/processes.h"
#include "win/scoped.h"

namespace qx {
namespace {

// Registration takes an array of pointers; a few hundred at a time keeps
// each call's work and memory small.
constexpr size_t kBatch = 256;
// More programs than this holding the files would not fit any question.
constexpr UINT kMostPrograms = 1024;

struct RestartManager {
  win::ScopedLibrary library;
  decltype(&::RmStartSession) start = nullptr;
  decltype(&::RmRegisterResources) registerResources = nullptr;
  decltype(&::RmGetList) getList = nullptr;
  decltype(&::RmEndSession) end = nullptr;

  // Old systems have no rstrtmgr.dll.
  bool Load() {
    // If the library or any of the four functions is missing, Load is false and
    // ProgramsHoldingFiles returns nothing.
    library.Reset(LoadSystemLibrary(L"rstrtmgr.dll"));
    return library.Valid() && Find(start, "RmStartSession") && Find(registerResources, "RmRegisterResources") &&
           Find(getList, "RmGetList") && Find(end, "RmEndSession");
  }

  template <typename Fn>
  bool Find(Fn& function, const char* name) const {
    function = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library.Get(), name)));
    return function != nullptr;
  }
};

class Session {
 public:
  explicit Session(const RestartManager& rm) : rm_(rm) {
    wchar_t key[CCH_RM_SESSION_KEY + 1] = {};
    open_ = rm_.start(&handle_, 0, key) == ERROR_SUCCESS;
  }
  ~Session() {
    if (open_) rm_.end(handle_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Open() const { return open_; }
  DWORD Handle() const { return handle_; }

 private:
  // A reference only: the RestartManager must outlive the session. In ProgramsHoldingFiles, rm is
  // declared first, so it is destroyed after the session ends.
  const RestartManager& rm_;
  DWORD handle_ = 0;
  bool open_ = false;
};

bool RegisterFiles(const RestartManager& rm, DWORD session, const std::vector<std::wstring>& paths) {
  std::vector<LPCWSTR> names;
  for (size_t first = 0; first < paths.size(); first += kBatch) {
    const size_t count = std::min(kBatch, paths.size() - first);
    names.clear();
    // The pointers point into `paths`, which must stay unchanged until the call returns.
    for (size_t i = first; i < first + count; ++i) names.push_back(paths[i].c_str());
    if (rm.registerResources(session, static_cast<UINT>(count), names.data(), 0, nullptr, 0, nullptr) != ERROR_SUCCESS)
      return false;
  }
  return true;
}

std::vector<RM_PROCESS_INFO> AffectedPrograms(const RestartManager& rm, DWORD session) {
  std::vector<RM_PROCESS_INFO> programs;
  // The list may grow between the asking for its size and the reading.
  for (int attempt = 0; attempt < 3; ++attempt) {
    UINT needed = 0;
    UINT count = static_cast<UINT>(programs.size());
    DWORD reasons = 0;
    // On the first pass count is 0 and the buffer is null, so a non-empty list comes back as
    // ERROR_MORE_DATA with its size; the vector is sized to that and the call repeated. Success on
    // the first pass means nothing holds the files.
    const DWORD result = rm.getList(session, &needed, &count, programs.empty() ? nullptr : programs.data(), &reasons);
    if (result == ERROR_SUCCESS) {
      programs.resize(std::min<size_t>(count, programs.size()));
      return programs;
    }
    // Any other error, a zero size, more than kMostPrograms, or a third ERROR_MORE_DATA gives an
    // empty list.
    if (result != ERROR_MORE_DATA || needed == 0 || needed > kMostPrograms) break;
    programs.assign(needed, RM_PROCESS_INFO{});
  }
  return {};
}

// Without a backslash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
std::wstring FileNamePart(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

}  // namespace

std::vector<FileHolder> ProgramsHoldingFiles(const std::vector<std::wstring>& paths) {
  if (paths.empty()) return {};
  RestartManager rm;
  if (!rm.Load()) return {};
  Session session(rm);
  if (!session.Open() || !RegisterFiles(rm, session.Handle(), paths)) return {};
  std::vector<FileHolder> holders;
  for (const RM_PROCESS_INFO& program : AffectedPrograms(rm, session.Handle())) {
    FileHolder holder;
    holder.processId = program.Process.dwProcessId;
    // wcsnlen keeps the read inside the fixed-size name array.
    holder.name.assign(program.strAppName, ::wcsnlen(program.strAppName, CCH_RM_MAX_APP_NAME + 1));
    if (holder.name.empty()) holder.name = FileNamePart(ProcessImagePath(holder.processId));
    holders.push_back(std::move(holder));
  }
  return holders;
}

}  // namespace qx
