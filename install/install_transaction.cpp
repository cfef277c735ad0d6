#include "install/install_transaction.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <set>
#include <thread>

#include "app/folder_ops.h"
#include "app/folder_walk.h"
#include "app/listed_removal.h"
#include "core/path.h"
#include "install/install_rules.h"
#include "install/journal_file.h"
#include "install/report_launcher.h"
#include "install/vmware_prerequisite.h"
#include "payload/install_manifest.h"
#include "payload/replaced_files.h"
#include "system/previous_install.h"
#include "win/debug_log.h"
#include "win/text_convert.h"
#include "win/whole_file.h"

namespace qx::install {
namespace {

constexpr const wchar_t* kBackupName = kRollbackFolderName;
constexpr const wchar_t* kDisplacedName = kDisplacedFolderName;

std::wstring Wide(const std::string& utf8) { return win::Utf8ToWide(utf8); }
std::string Utf8(const std::wstring& wide) { return win::WideToUtf8(wide); }

std::wstring Trimmed(std::wstring path) {
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  const std::wstring x = Trimmed(a), y = Trimmed(b);
  return ::CompareStringOrdinal(x.c_str(), -1, y.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The top-level name under which `inner` sits in `outer`, when it is a
// direct child of it: what a walk of `outer` must leave out.
std::wstring ChildName(const std::wstring& outer, const std::wstring& inner) {
  if (outer.empty() || inner.empty() || !SamePath(ParentFolder(Trimmed(inner)), outer)) return {};
  const std::wstring trimmed = Trimmed(inner);
  return trimmed.substr(trimmed.rfind(L'\\') + 1);
}

// The outermost folder of `path` that does not exist yet (what the run makes).
std::wstring OutermostMissing(const std::wstring& path) {
  std::wstring missing, at = Trimmed(path);
  while (!at.empty() && !Exists(at)) {
    missing = at;
    const std::wstring parent = ParentFolder(at);
    if (parent == at || parent.size() < 2) break;
    at = parent;
  }
  return missing;
}

// A name for the moved-aside copy that nothing uses yet.
std::wstring FreshBackupFolder(const std::wstring& earlier) {
  for (int n = 1; n < 1000; ++n) {
    const std::wstring name = n == 1 ? kBackupName : kBackupName + (L"-" + std::to_wstring(n));
    const std::wstring path = JoinPath(earlier, name);
    if (!Exists(path)) return path;
  }
  return {};
}

bool MoveFile(const std::wstring& from, const std::wstring& to) {
  CreateFolderChain(ParentFolder(to));
  return ::MoveFileExW(from.c_str(), to.c_str(), 0) != FALSE;
}

std::wstring DisplacedFolder(const Journal& journal) { return JoinPath(Wide(journal.installFolder), kDisplacedName); }

bool InDisplacedFolder(const std::wstring& relative) {
  const size_t n = std::wcslen(kDisplacedName);
  return relative.size() >= n && (relative.size() == n || relative[n] == L'\\') &&
         SamePath(relative.substr(0, n), kDisplacedName);
}

void SaveJournal(const Journal& journal) {
  if (!WriteJournal(journal)) win::DebugLogW(L"install: the journal could not be written (%lu)\n", ::GetLastError());
}

// The new install's entries: everything in the install folder that was not
// there before the unpacking. Files go first, then the folders, deepest first.
void RemoveNewEntries(const Journal& journal) {
  const std::wstring install = Wide(journal.installFolder);
  std::set<std::wstring> kept;
  for (const std::string& path : journal.kept) kept.insert(FileNameKey(Wide(path)));
  const auto isKept = [&kept](const std::wstring& relative) { return kept.count(FileNameKey(relative)) > 0; };
  const std::vector<FolderEntry> now = ListFolderTree(install, ChildName(install, Wide(journal.backupFolder)));
  for (auto it = now.rbegin(); it != now.rend(); ++it) {
    if (isKept(it->relative) || InDisplacedFolder(it->relative)) continue;
    const std::wstring path = JoinPath(install, it->relative);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (it->IsFolder())
      ::RemoveDirectoryW(path.c_str());  // a link goes as a link; a folder once emptied
    else
      ::DeleteFileW(path.c_str());
  }
}

// The user's files the unpacking had replaced, back over the new ones.
void RestoreDisplaced(const Journal& journal) {
  const std::wstring install = Wide(journal.installFolder), folder = DisplacedFolder(journal);
  for (const std::string& displaced : journal.displaced) {
    const std::wstring relative = Wide(displaced), from = JoinPath(folder, relative), to = JoinPath(install, relative);
    if (!Exists(from)) continue;  // noted, not yet moved: it never left
    ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    CreateFolderChain(ParentFolder(to));
    ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  RemoveOwnTree(folder);
}

// One entry of the moved-aside copy back into place: whole where its place
// is free, else what it holds one by one (into a folder the user kept).
void MoveBackEntry(const std::wstring& from, const std::wstring& to) {
  const DWORD source = ::GetFileAttributesW(from.c_str());
  const DWORD target = ::GetFileAttributesW(to.c_str());
  if (source == INVALID_FILE_ATTRIBUTES) return;
  const bool sourceFolder = (source & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (target == INVALID_FILE_ATTRIBUTES) {
    CreateFolderChain(ParentFolder(to));
    ::MoveFileExW(from.c_str(), to.c_str(), 0);
  } else if (sourceFolder && (target & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkAttributes(target)) {
    for (const FolderEntry& child : ListFolderChildren(from))
      MoveBackEntry(JoinPath(from, child.relative), JoinPath(to, child.relative));
  } else if (!sourceFolder && !(target & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

// The earlier install's files from the moved-aside copy back into place.
void MoveBack(const Journal& journal) {
  const std::wstring backup = Wide(journal.backupFolder), earlier = Wide(journal.previousFolder);
  if (backup.empty() || earlier.empty()) return;
  for (const FolderEntry& entry : ListFolderChildren(backup))
    MoveBackEntry(JoinPath(backup, entry.relative), JoinPath(earlier, entry.relative));
  RemoveOwnTree(backup);
}

void RemoveCreatedFolders(const Journal& journal) {
  const std::wstring created = Wide(journal.createdFolder);
  if (created.empty()) return;
  for (std::wstring at = Trimmed(Wide(journal.installFolder)); at.size() >= created.size(); at = ParentFolder(at)) {
    if (!::RemoveDirectoryW(at.c_str())) break;  // only while empty
    if (SamePath(at, created)) break;
  }
}

std::string EntryKeyOf(const Journal& journal) { return win::WideToAnsi(Wide(journal.entryKey)); }

void RollBackJournal(Journal& journal) {
  if (journal.phase == JournalPhase::kUnpacking) {
    RemoveNewEntries(journal);
    journal.phase = JournalPhase::kRestoring;
    SaveJournal(journal);
  }
  RestoreDisplaced(journal);
  MoveBack(journal);
  RestoreRegistration(EntryKeyOf(journal), journal.registration);
  RemoveCreatedFolders(journal);
  RemoveJournal();
}

// Folders of the new install's own record: an emptied earlier folder of
// the same name stays.
std::vector<std::wstring> NewInstallFolders(const std::wstring& install) {
  std::vector<std::wstring> folders;
  const auto text = win::ReadWholeFile(JoinPath(install, win::AnsiToWide(payload::kItemListName)), 64u << 20);
  const auto items = text ? payload::ParseItemList(*text) : std::nullopt;
  if (items)
    for (const payload::ListedItem& item : *items)
      if (item.folder) folders.push_back(Wide(item.path));
  return folders;
}

// The used-up files, unless the prerequisite's setup still runs from them
// (its batch file is read line by line as it goes). True when they are gone.
bool RemoveUsedUp(const Journal& journal) {
  if (journal.usedUp.empty()) return true;
  if (PrerequisiteSetupRunning()) return false;
  bool gone = true;
  for (const std::string& used : journal.usedUp) {
    const std::wstring path = JoinPath(Wide(journal.installFolder), Wide(used));
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::DeleteFileW(path.c_str()) && Exists(path)) gone = false;
  }
  return gone;
}

// The moved-aside copy and what else the earlier install left; true when
// the copy and the displaced files are gone (a held file keeps them).
bool FinishCommit(const Journal& journal) {
  const std::wstring install = Wide(journal.installFolder), earlier = Wide(journal.previousFolder);
  const std::wstring backup = Wide(journal.backupFolder), displaced = DisplacedFolder(journal);
  if (!backup.empty()) RemoveOwnTree(backup);
  RemoveOwnTree(displaced);  // the new version's files stand in their places
  const bool gone = (backup.empty() || !Exists(backup)) && !Exists(displaced);
  if (!earlier.empty()) {
    const bool sameFolder = SamePath(install, earlier);
    if (journal.previousHadRecord) {
      const std::vector<std::wstring> keep = sameFolder ? NewInstallFolders(install) : std::vector<std::wstring>();
      for (const std::string& listed : journal.listedFolders) {
        const std::wstring relative = Wide(listed);
        const bool stillUsed = std::any_of(keep.begin(), keep.end(), [&](const std::wstring& k) {
          return ::CompareStringOrdinal(k.c_str(), -1, relative.c_str(), -1, TRUE) == CSTR_EQUAL;
        });
        const std::wstring path = JoinPath(earlier, relative);
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (!stillUsed && attributes != INVALID_FILE_ATTRIBUTES && !IsLinkAttributes(attributes))
          ::RemoveDirectoryW(path.c_str());  // only when emptied
      }
      if (!sameFolder) ::RemoveDirectoryW(earlier.c_str());
    } else if (!sameFolder) {
      // An install without a record: its whole folder, as before.
      RemoveFolderRecursively(win::WideToAnsi(earlier));
    }
    ApplyDeleteList(win::WideToAnsi(earlier));
  }
  return gone;
}

// What a held file or a running setup kept of a commit's end, for the
// question before a new run.
std::vector<std::wstring> LeftOf(const Journal& journal) {
  std::vector<std::wstring> left;
  for (const std::wstring& folder : {Wide(journal.backupFolder), DisplacedFolder(journal)}) {
    if (folder.empty() || !Exists(folder)) continue;
    const std::wstring name = folder.substr(folder.rfind(L'\\') + 1);
    for (const FolderEntry& entry : ListFolderTree(folder))
      if (!entry.IsFolder()) left.push_back(JoinPath(name, entry.relative));
    if (left.empty()) left.push_back(name);
  }
  for (const std::string& used : journal.usedUp)
    if (Exists(JoinPath(Wide(journal.installFolder), Wide(used)))) left.push_back(Wide(used));
  return left;
}

}  // namespace

bool InstallTransaction::Begin(const std::wstring& installFolder, const EarlierInstall& earlier,
                               const RegistrationPlaces& places, std::vector<std::wstring>& unmovable) {
  unmovable.clear();
  Journal journal;
  journal.installFolder = Utf8(Trimmed(installFolder));
  journal.previousFolder = Utf8(earlier.folder);
  journal.previousHadRecord = earlier.hasRecord;
  for (const std::wstring& folder : earlier.listedFolders) journal.listedFolders.push_back(Utf8(folder));
  journal.entryKey = Utf8(win::AnsiToWide(places.entryKey));
  journal.createdFolder = Utf8(OutermostMissing(installFolder));
  const std::wstring backup =
      earlier.folder.empty() || earlier.moveUnits.empty() ? L"" : FreshBackupFolder(earlier.folder);
  journal.backupFolder = Utf8(backup);
  journal.registration = SaveRegistration(places);
  journal.phase = JournalPhase::kMoving;
  SaveJournal(journal);  // before the first change

  if (!backup.empty()) {
    ::CreateDirectoryW(backup.c_str(), nullptr);
    ::SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_HIDDEN);
    for (const std::wstring& unit : earlier.moveUnits) {
      if (!MoveFile(JoinPath(earlier.folder, unit), JoinPath(backup, unit)) && Exists(JoinPath(earlier.folder, unit)))
        unmovable.push_back(unit);
    }
  }
  if (!unmovable.empty()) {
    RollBackJournal(journal);
    return false;
  }
  keptFiles_.clear();
  if (Exists(installFolder))
    for (const FolderEntry& entry : ListFolderTree(installFolder, ChildName(installFolder, backup))) {
      if (InDisplacedFolder(entry.relative)) continue;
      journal.kept.push_back(Utf8(entry.relative));
      if (!entry.IsFolder()) keptFiles_.insert(FileNameKey(entry.relative));
    }
  journal.phase = JournalPhase::kUnpacking;
  SaveJournal(journal);
  journal_ = std::move(journal);
  payload::SetReplacedFileKeeper([this](const std::wstring& path) { Displace(path); });
  return true;
}

InstallTransaction::~InstallTransaction() {
  if (journal_) payload::SetReplacedFileKeeper({});
}

void InstallTransaction::Displace(const std::wstring& path) {
  if (!journal_ || journal_->phase != JournalPhase::kUnpacking || keptFiles_.empty()) return;
  const std::wstring install = Wide(journal_->installFolder);
  if (path.size() <= install.size() + 1 || path[install.size()] != L'\\' ||
      !SamePath(path.substr(0, install.size()), install))
    return;
  const std::wstring relative = path.substr(install.size() + 1);
  if (!keptFiles_.erase(FileNameKey(relative))) return;  // once: a second write replaces the new file
  journal_->displaced.push_back(Utf8(relative));
  SaveJournal(*journal_);  // before the move: a kill between the two leaves the file where it was
  const std::wstring folder = DisplacedFolder(*journal_), to = JoinPath(folder, relative);
  const bool made = !Exists(folder);
  CreateFolderChain(ParentFolder(to));
  if (made) ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
  if (!::MoveFileExW(path.c_str(), to.c_str(), 0))
    win::DebugLogW(L"install: a kept file could not be moved out of the way (%lu)\n", ::GetLastError());
}

// The two ends of a commit: the cleanup thread's and the main thread's
// used-up files. Whichever ends last removes the journal.
struct InstallTransaction::Finish {
  std::mutex lock;
  bool cleaned = false;
  bool usedUpPending = false;

  void CleanupEnded() {
    std::lock_guard<std::mutex> hold(lock);
    cleaned = true;
    if (!usedUpPending) RemoveJournal();
  }
  void UsedUpGone() {
    std::lock_guard<std::mutex> hold(lock);
    usedUpPending = false;
    if (cleaned) RemoveJournal();
  }
};

void InstallTransaction::Commit(const std::vector<std::wstring>& usedUp) {
  if (!Active()) return;
  payload::SetReplacedFileKeeper({});
  journal_->phase = JournalPhase::kCommitted;
  for (const std::wstring& path : usedUp) journal_->usedUp.push_back(Utf8(path));
  finish_ = std::make_shared<Finish>();
  finish_->usedUpPending = !usedUp.empty();
  SaveJournal(*journal_);
}

void InstallTransaction::StartCleanup() {
  if (!Committed() || cleanupDone_.Valid()) return;
  cleanupDone_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  cleanupStop_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const HANDLE done = cleanupDone_.Get(), stop = cleanupStop_.Get();
  // A program of the earlier version may still hold a file of the copy for
  // a moment (one the user closes, a scanner): tried again for a while.
  constexpr int kTries = 40;
  constexpr DWORD kBetweenTries = 500;
  std::thread([journal = *journal_, finish = finish_, done, stop] {
    for (int tried = 1;; ++tried) {
      if (FinishCommit(journal)) {
        finish->CleanupEnded();
        break;
      }
      if (tried == kTries) break;
      if (::WaitForSingleObject(stop, kBetweenTries) == WAIT_OBJECT_0) {
        if (FinishCommit(journal)) finish->CleanupEnded();
        break;
      }
    }
    ::SetEvent(done);
  }).detach();
}

void InstallTransaction::UsedUpRemoved() {
  if (!Committed() || !finish_) return;
  bool gone = true;
  for (const std::string& used : journal_->usedUp)
    if (Exists(JoinPath(Wide(journal_->installFolder), Wide(used)))) gone = false;
  if (gone) finish_->UsedUpGone();
}

bool InstallTransaction::EndCleanup() {
  if (!cleanupDone_.Valid()) return true;
  if (::WaitForSingleObject(cleanupDone_.Get(), 2000) == WAIT_OBJECT_0) return true;
  ::SetEvent(cleanupStop_.Get());
  return ::WaitForSingleObject(cleanupDone_.Get(), 60000) == WAIT_OBJECT_0;
}

bool InstallTransaction::RollBack() {
  if (!Active()) return false;
  payload::SetReplacedFileKeeper({});  // waits for a move under way
  const bool earlier = !journal_->previousFolder.empty();
  RollBackJournal(*journal_);
  journal_.reset();
  return earlier;
}

std::wstring FinishInterruptedInstall() {
  std::optional<Journal> journal = ReadJournal();
  if (!journal) return {};
  if (RecoveryFor(journal->phase) == Recovery::kFinishCommit) {
    CopyReportProgram(Wide(journal->installFolder));  // the run may have died mid-copy
    // Both parts, the setup's files even when the copy is held.
    const bool cleaned = FinishCommit(*journal);
    if (!RemoveUsedUp(*journal) || !cleaned) return {};
    RemoveJournal();
    return L"上次安装已经完成，旧版本留下的文件已清理。";
  }
  const bool earlier = !journal->previousFolder.empty();
  RollBackJournal(*journal);
  return earlier ? L"上次安装没有完成，之前安装的岚舟模拟器已恢复。" : L"上次安装没有完成，已清除未装完的文件。";
}

std::vector<std::wstring> FinishEarlierCleanup() {
  std::optional<Journal> journal = ReadJournal();
  if (!journal) return {};
  if (RecoveryFor(journal->phase) != Recovery::kFinishCommit) {
    RollBackJournal(*journal);
    return {};
  }
  const bool cleaned = FinishCommit(*journal);
  if (RemoveUsedUp(*journal) && cleaned) {
    RemoveJournal();
    return {};
  }
  return LeftOf(*journal);
}

}  // namespace qx::install
