// A running program cannot delete its own file, so the uninstaller in the
// install folder (the original) hands the work to a copy of itself in the
// temporary folder (the worker) and waits for its result. The copy is
// opened delete-on-close and that handle is inherited by the worker, so
// the system deletes the copy when the worker ends: nothing stays behind.
// A running image can be renamed, though: the worker moves the original's
// out of the install folder, so that the folder is gone before the
// original (the process its caller waits for) ends, and deletes it once
// the original has ended.
#pragma once

#include <string>

#include "uninstall/uninstall_rules.h"
#include "win/scoped.h"

namespace qx::uninstall {

// The temporary folder (with its trailing "\"); empty when the system
// gives none.
std::wstring TemporaryFolder();

// A fresh copy of `program` in `folder` (with its trailing "\"), held by an
// inheritable delete-on-close handle: the copy goes when the last holder of
// the handle ends. The copy is made writable first (a copy keeps the
// read-only bit, and a read-only file can be neither opened so nor
// deleted). When any step fails, no copy stays and the handle is invalid.
struct TemporaryCopy {
  std::wstring path;
  win::ScopedHandle deleteOnClose;
};
TemporaryCopy CopyDeletedOnClose(const std::wstring& program, const std::wstring& folder);

// What the worker hands back: the original's exit code and the text of the
// last box, which the original shows (the process its caller started ends
// last, after the user read it).
struct WorkerReport {
  int code = kFailed;
  std::wstring text;
};

// In the original: starts the worker for `folder` and returns what it
// reports (kFailed without a text when it cannot be started or ends
// without a word).
WorkerReport RunWorkerCopy(const std::wstring& folder, const std::wstring& originalProgram, bool silent);

// Renames `file` (the original's running image) out of `folder` to a fresh
// name on the same volume: the temporary folder when it is on that volume,
// else a hidden name beside `folder`. Returns the new path, empty when it
// could not move.
std::wstring MoveOutOfFolder(const std::wstring& file, const std::wstring& folder);
// Once the original has ended: deletes the moved image, or has the system
// delete it at the next start when it cannot.
void DeleteMovedImage(const std::wstring& moved);

// In the worker: the original, waiting for the result.
class Original {
 public:
  // Takes the handles the command line names, after checking that they are
  // what they claim (a pipe, another process): a hand-typed line gets no
  // write into some unrelated handle.
  explicit Original(const Arguments& args);
  bool Valid() const { return pipe_.Valid() && process_.Valid(); }

  // Once: the original shows `text` (unless silent) and ends with `code`.
  void ReportResult(int code, const std::wstring& text);
  // True when the original has ended within the time.
  bool WaitForEnd(unsigned long milliseconds);

 private:
  win::ScopedHandle pipe_;
  win::ScopedHandle process_;
};

}  // namespace qx::uninstall
