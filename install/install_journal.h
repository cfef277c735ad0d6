// The journal of a reinstall: what a run changed and how far it got, so
// that a run killed at any moment can be finished or undone by the next
// start. It is rewritten whole at each step (never appended to) and carries
// a checksum of its own text, so a torn write is told from a whole one.
// Pure logic: no Windows headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::install {

// How far the run got. Each phase's journal is on disk before the phase's
// first change is made.
enum class JournalPhase {
  kMoving,     // the earlier install's files are being moved aside
  kUnpacking,  // moved aside; the new install is being unpacked and registered
  kRestoring,  // rolling back: the new files are gone, the old ones go back
  kCommitted,  // the new install is registered; the moved-aside copy goes
};

// A registry value as the system keeps it: the name as UTF-16LE bytes, the
// type, the data bytes.
struct SavedValue {
  std::string name;
  uint32_t type = 0;
  std::string data;

  bool operator==(const SavedValue&) const = default;
};

// A file the registration may replace or remove (a shortcut), by its UTF-8
// path: whether it was there, and its bytes.
struct SavedFile {
  std::string path;
  bool existed = false;
  std::string bytes;

  bool operator==(const SavedFile&) const = default;
};

// A folder the registration may fill or remove (the start-menu folder, the
// pinned shortcuts), by its UTF-8 path: restored to exactly these files
// (paths relative to it).
struct SavedFolder {
  std::string path;
  bool existed = false;
  std::vector<SavedFile> files;

  bool operator==(const SavedFolder&) const = default;
};

// The earlier registration, as it was before the run touched it.
struct SavedRegistration {
  bool entryExisted = false;
  std::vector<SavedValue> entryValues;
  std::vector<SavedFile> files;
  std::vector<SavedFolder> folders;

  bool operator==(const SavedRegistration&) const = default;
};

struct Journal {
  JournalPhase phase = JournalPhase::kMoving;
  std::string installFolder;   // UTF-8, where the new install goes
  std::string previousFolder;  // UTF-8, the earlier install; empty when none
  std::string backupFolder;    // UTF-8, the moved-aside copy; empty when none
  std::string createdFolder;   // UTF-8, the outermost folder the run made for the install; empty when none
  bool previousHadRecord = false;
  std::vector<std::string> listedFolders;  // the earlier record's folders, deepest first
  std::string entryKey;                    // the uninstall entry's key name (UTF-8)
  // What the install folder held (relative UTF-8 paths) once the earlier
  // install was moved aside: the user's own. Everything else there is new.
  std::vector<std::string> kept;
  // Kept files the unpacking was about to replace (a path the new version
  // ships), each moved into the displaced-files folder first; noted before
  // the move. A rollback puts them back; a commit lets the new file stand.
  std::vector<std::string> displaced;
  // Files of the new install that the run deletes once used (the
  // prerequisite's setup and its batch file), relative to the install
  // folder: a committed run is finished only once they are gone.
  std::vector<std::string> usedUp;
  SavedRegistration registration;

  bool operator==(const Journal&) const = default;
};

// Written as version 1, which earlier installers read, unless it has
// `usedUp` files (version 2).
std::string RenderJournal(const Journal& journal);
// A whole journal of either version only: a missing, cut or altered line
// gives nothing.
std::optional<Journal> ParseJournal(std::string_view text);

// What the next start does with an interrupted run's journal.
enum class Recovery {
  kRollBack,      // put the earlier install back
  kFinishCommit,  // the new install stands: remove the moved-aside copy
};
Recovery RecoveryFor(JournalPhase phase);

}  // namespace qx::install
