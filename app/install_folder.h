// Where the product goes: the default folder, the folder dialog and the
// rule against Chinese characters. Paths are ANSI (GBK) byte strings.
#pragma once
#include <string>
#include <string_view>

#include "core/folder_rules.h"

namespace qx {

// True for a 32-bit process on 64-bit Windows; false where IsWow64Process
// is missing (such systems are 32-bit only).
bool RunsUnderWow64();
std::string DefaultInstallFolder();

// The path decoded as GBK has a unit in U+4E00..U+9FCF. Text that is not
// valid GBK decodes to nothing and is not refused.
bool ContainsChineseCharacters(std::string_view path);

// An item the settings name (GBK) inside the install folder (ANSI), as a
// UTF-16 path: right on any system code page.
std::wstring InstallItemPath(const std::string& installFolder, const std::string& settingsName);

// A folder given on the command line (/D=): the rule against Chinese
// characters, plus what the product's removal of it needs later: a full
// path, not a drive root nor a system or profile folder, that the ANSI code
// page spells; and what the install run checks again (CheckInstallFolder)
// but for the payload's depth. Accepted, `ansiFolder` is the folder in its
// full form without a trailing "\".
enum class FolderVerdict { kAccepted, kNotUsable, kNotInCodePage, kChinese, kInsideWindows, kCannotBeMade, kTooDeep };
FolderVerdict CheckCommandLineFolder(const std::wstring& folder, std::string& ansiFolder);

// The install run's check of its folder before anything changes, whichever
// way it was chosen: a place the product may go (IsInstallLocation), one
// that exists or can be made, shallow enough for `depth` (what the payload
// and the shortcuts put below it; no payload look when null).
FolderVerdict CheckInstallFolder(const std::string& ansiFolder, const InstallDepth* depth);

// Nothing on the way is a file and the drive is there: the folder stands
// or can be made. Where the system will not say, it is taken as makeable.
bool FolderCanBeMade(const std::wstring& folder);

// What a refusal says, the folder named; `longest` is the longest folder
// the payload allows (for kTooDeep).
std::wstring FolderRefusalText(FolderVerdict verdict, const std::wstring& folder, size_t longest = 0);

// The system folder dialog; the chosen file-system folder, or "" when the
// user cancels (or the choice cannot be turned into a path).
std::string AskForFolder();

}  // namespace qx
