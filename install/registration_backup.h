// The earlier registration (uninstall entry, shortcuts, pin, auto-start
// shortcuts) as it was before a run replaced it, and putting it back.
#pragma once

#include <string>
#include <vector>

#include "install/install_journal.h"

namespace qx::install {

// What the registration writes or removes, named as this installer names it.
struct RegistrationPlaces {
  std::string entryKey;               // the uninstall entry's key name
  std::vector<std::wstring> files;    // single shortcuts
  std::vector<std::wstring> folders;  // folders the registration fills (start menu, pinned)
};

// The places for the running installer's settings (display name, entry key,
// auto-start list).
RegistrationPlaces CurrentRegistrationPlaces(const std::string& entryKey, const std::string& displayName);

SavedRegistration SaveRegistration(const RegistrationPlaces& places);

// Makes every saved place as it was: the entry's values with their types
// (or no entry), each shortcut's bytes (or no file), each folder's files.
void RestoreRegistration(const std::string& entryKey, const SavedRegistration& saved);

}  // namespace qx::install
