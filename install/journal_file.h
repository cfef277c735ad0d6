// Where the journal of a reinstall lives and how it reaches the disk: one
// machine-wide place, so that the next start finds it whichever folder the
// interrupted run was installing into.
#pragma once

#include <optional>
#include <string>

#include "install/install_journal.h"

namespace qx::install {

// <common application data>\QXSimulator\setup-journal; empty when the
// system names no such folder.
std::wstring JournalPath();

// Replaces the journal whole (see ReplaceWholeFile); false when it could not.
bool WriteJournal(const Journal& journal);

// The journal of an interrupted run. A file that is not a whole journal can
// only be a first write that was cut, before anything was changed: it is
// removed and counts as none; so does an empty journal folder.
std::optional<Journal> ReadJournal();

// The journal and its folder, once nothing more is left to do.
void RemoveJournal();

}  // namespace qx::install
