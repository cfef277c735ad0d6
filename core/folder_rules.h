// Install-folder rules that need no Windows: the default for the platform,
// the folder made from a dialog choice, the range of refused characters and
// how deep a folder may lie for what the install puts into it.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

inline constexpr char kProductFolderName[] = "QXSimulator";

// The fixed default: "C:\Program Files (x86)\QXSimulator" for a 32-bit
// process on 64-bit Windows, else "C:\Program Files\QXSimulator".
std::string DefaultInstallFolderFor(bool wow64);

// Nothing for an empty choice; else the choice without one trailing "\"
// plus "\QXSimulator" (so a drive root gives "D:\QXSimulator").
std::optional<std::string> FolderFromDialogChoice(std::string_view chosen);

// True at the first UTF-16 unit in U+4E00..U+9FCF (the unified ideographs
// the product cannot install under); kana, Hangul and later ideographs pass.
bool ContainsRefusedUnit(std::u16string_view units);

// The system's path limit, its terminating zero included (MAX_PATH). It
// stays the limit where the system allows long paths: the product's own
// programs and the shell's shortcuts do not follow longer ones.
inline constexpr size_t kPathLimit = 260;
// A folder leaves room for an 8.3 file name in it (MAX_PATH - 12), or the
// system's folder creation refuses it.
inline constexpr size_t kFolderPathLimit = kPathLimit - 12;

// What an install puts below its folder: the longest relative paths of its
// files (shortcut targets among them) and of its folders. A path's length
// is the larger of its UTF-16 units and its bytes in the ANSI code page.
struct InstallDepth {
  size_t longestFile = 0;
  size_t longestFolder = 0;
  void Add(size_t length, bool folder) {
    size_t& longest = folder ? longestFolder : longestFile;
    if (length > longest) longest = length;
  }
};

// A path for a message box, which breaks lines only at blanks: a line
// break after a "\" where the next component would pass `width` units, and
// inside a component longer than that. Short paths stay as they are.
std::wstring PathInLines(std::wstring_view path, size_t width);

// The longest install folder (counted as above, no trailing "\") whose
// every file and folder of `depth` stays within the system's limits; 0 when
// none would.
size_t LongestInstallFolder(const InstallDepth& depth);

}  // namespace qx
