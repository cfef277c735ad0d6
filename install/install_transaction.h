// A reinstall as a transaction: the earlier install is moved aside (renames
// within its own folder, so on its own volume), never deleted, until the
// new install is registered; any failure, a cancel, or a kill at any moment
// puts it back exactly. The journal (install_journal.h) says how far a run
// got, so the next start can finish what a killed run left.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "install/earlier_install.h"
#include "install/install_journal.h"
#include "install/registration_backup.h"
#include "win/scoped.h"

namespace qx::install {

class InstallTransaction {
 public:
  InstallTransaction() = default;
  InstallTransaction(const InstallTransaction&) = delete;
  InstallTransaction& operator=(const InstallTransaction&) = delete;

  // Saves the registration, moves the earlier install's files aside and
  // notes what the install folder holds of the user's. False when a file
  // could not be moved: everything is back as it was and `unmovable` names
  // the files (relative to the earlier install's folder).
  bool Begin(const std::wstring& installFolder, const EarlierInstall& earlier, const RegistrationPlaces& places,
             std::vector<std::wstring>& unmovable);

  // The new install is registered: from here on it stands. The moved-aside
  // copy is removed on a thread of its own (StartCleanup), never while the
  // user watches the bar; a file of it that is held is tried again for a
  // while. `usedUp` names files of the install folder the run deletes once
  // used (UsedUpRemoved). The journal goes once both are done; until then
  // the next start finishes what is left.
  void Commit(const std::vector<std::wstring>& usedUp = {});
  void StartCleanup();
  void UsedUpRemoved();
  // At the run's end: a moment more for the cleanup's retries, then one
  // last try; true when it has ended.
  bool EndCleanup();

  // Puts everything back (the unpacking must have stopped). True when an
  // earlier install was there to be put back.
  bool RollBack();

  bool Active() const { return journal_.has_value() && journal_->phase != JournalPhase::kCommitted; }
  bool Committed() const { return journal_.has_value() && journal_->phase == JournalPhase::kCommitted; }

  ~InstallTransaction();

 private:
  // On the unpacking's thread: a kept file about to be replaced goes into
  // the displaced-files folder, noted in the journal first.
  void Displace(const std::wstring& path);

  struct Finish;  // what of the commit's end is done, shared with the cleanup thread

  std::optional<Journal> journal_;
  std::set<std::wstring> keptFiles_;  // FileNameKey of each kept file
  std::shared_ptr<Finish> finish_;
  win::ScopedHandle cleanupDone_;  // set by the cleanup thread when it ends
  win::ScopedHandle cleanupStop_;  // set when the run ends: no more waiting between tries
};

// The next start's part: finishes or undoes what an interrupted run left.
// The one line to tell the user, empty when there was nothing to do or
// something is still held (the journal then stays for a later start).
std::wstring FinishInterruptedInstall();

// Before a new run begins: finishes an earlier run's cleanup that a held
// file or a running prerequisite setup stopped. What is still left (paths
// relative to the folder it is in), empty when nothing is.
std::vector<std::wstring> FinishEarlierCleanup();

}  // namespace qx::install
