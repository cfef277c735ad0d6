// Shortcuts in the user's Startup folder for the programs that the settings
// name in AUTO_RUN under the key "AutoRunName1".
#pragma once

#include <string>
#include <vector>

namespace qx {

// The programs the settings name (GBK), in settings order.
std::vector<std::string> AutoStartPrograms();

// The user's Startup folder (not created); empty when it cannot be found.
std::string StartupFolder();

// One shortcut per AutoRunName1 entry, in settings order, named after the
// program without its extension and pointing at install folder\<program>.
// Nothing when the Startup folder is empty.
void CreateAutoStartShortcuts(const std::string& startupFolder, const std::string& installFolder);

// The shortcuts CreateAutoStartShortcuts makes, in the user's Startup folder.
std::vector<std::wstring> AutoStartLinkPaths();

// Deletes the shortcuts CreateAutoStartShortcuts makes, from the user's
// Startup folder.
void RemoveAutoStartShortcuts();

}  // namespace qx
