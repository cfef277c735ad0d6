// What the packer refuses before it writes anything. Pure logic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx::pack {

// The value of the first `key` entry of `section` (exact, case-sensitive),
// as the installer reads it; empty when there is none.
std::string SettingsValue(std::string_view settings, std::string_view section, std::string_view key);
// The marker text: OFFSET_FLAG/flag.
std::string MarkerFromSettings(std::string_view settings);

// One line per refused item path: unsafe paths, names that are not UTF-8 or
// that Windows cannot hold (reserved characters, a trailing dot or space, a
// device name), and paths that differ from an earlier one only in letter
// case, in any script (on Windows the later would replace the earlier),
// and the names at the top that the packer writes itself (the install
// record, the update manifest). Paths use '/' between components.
std::vector<std::string> PayloadPathProblems(const std::vector<std::string>& paths);

// How the payload's files are laid out in the archive's solid folders.
enum class PackLayout {
  // Folders of about a quarter of the payload each, which the installer
  // decodes side by side, one thread a folder: 2 to 8 processors unpack it.
  Parallel,
  // One folder (per filter) with a large dictionary: the smallest download,
  // decoded on one thread.
  Smallest,
};

// The archiver's level, method and solid-block switches for a payload of
// `payloadBytes` bytes.
std::string ArchiverLayoutSwitches(PackLayout layout, uint64_t payloadBytes);

// Image, filler, record, archive, padding.
uint64_t InstallerSize(uint64_t imageSize, uint64_t archiveSize);

}  // namespace qx::pack
