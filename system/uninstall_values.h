// What the uninstall registry entry holds, derived from the product-info
// settings section. Pure logic: no Windows headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// One settings entry; the registry writer plans over UTF-16 (Char wchar_t)
// so that the system's own code page never reinterprets the settings' GBK.
template <class Char>
struct BasicSettingsEntry {
  std::basic_string<Char> key;
  std::basic_string<Char> value;
  bool numeric = false;
};
using SettingsEntry = BasicSettingsEntry<char>;

template <class Char>
struct BasicRegistryValue {
  std::basic_string<Char> name;
  bool isDword = false;
  uint32_t dword = 0;
  std::basic_string<Char> text;  // REG_SZ data, without its terminating zero
};
using RegistryValue = BasicRegistryValue<char>;

template <class Char>
struct BasicUninstallPlan {
  std::vector<BasicRegistryValue<Char>> values;  // in settings order
  std::optional<size_t> displayNameEntry;        // index of the last DisplayName entry
};
using UninstallPlan = BasicUninstallPlan<char>;

// One value per entry except the key's own name; the main program and the
// uninstaller get the install folder in front, and the uninstall command is
// quoted: the system starts it through the parser that guesses at blanks,
// so "C:\Program Files\..." unquoted would run a planted C:\Program.exe.
// Numeric entries are DWORDs of their whole part. Keys compare
// case-sensitively.
template <class Char>
BasicUninstallPlan<Char> PlanUninstallValues(const std::vector<BasicSettingsEntry<Char>>& entries,
                                             std::basic_string_view<Char> installFolder);

// What deployment tools and the system's list of programs read beside the
// settings' values.
struct InstallFacts {
  uint32_t sizeKb = 0;  // the installed files, in KB rounded up
  std::string date;     // the install's local date, yyyymmdd
};

// Adds, after the settings' values and only for names they do not set (as
// the registry compares names: without case), InstallLocation (the folder),
// EstimatedSize (a DWORD of KB), InstallDate and, when there is an
// UninstallString, QuietUninstallString: the same command with /S.
template <class Char>
void AddDeploymentValues(BasicUninstallPlan<Char>& plan, std::basic_string_view<Char> installFolder,
                         const InstallFacts& facts);

// The folder an uninstall entry's DisplayIcon names: the text in front of
// its last "\" (the whole text when there is none). Not yet checked for use.
std::string FolderOfDisplayIcon(std::string_view displayIcon);

// True for a key name that names an entry of its own below the Uninstall key:
// not empty (the Uninstall key itself) and without "\" (a key further down,
// or another product's).
bool IsEntryKeyName(std::string_view keyName);

inline constexpr const char* kUninstallKeyRoot = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

}  // namespace qx
