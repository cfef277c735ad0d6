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
// page spells. Accepted, `ansiFolder` is the folder in its full form
// without a trailing "\".
enum class FolderVerdict { kAccepted, kNotUsable, kNotInCodePage, kChinese };
FolderVerdict CheckCommandLineFolder(const std::wstring& folder, std::string& ansiFolder);
// What a refusal says, the folder named.
std::wstring FolderRefusalText(FolderVerdict verdict, const std::wstring& folder);

// The system folder dialog; the chosen file-system folder, or "" when the
// user cancels (or the choice cannot be turned into a path).
std::string AskForFolder();

}  // namespace qx
