// What an update package carries beside its files: the product and the two
// versions it goes between, every file of the new version with its size and
// SHA-256 (carried in the package, or kept from the earlier version, which
// must then hold exactly those bytes), and what the new version no longer
// has. It travels as an item at the archive's top and is never installed.
// Pure logic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payload/install_manifest.h"

namespace qx::payload {

inline constexpr char kUpdateManifestName[] = "qxupdate.lst";

struct UpdateFile {
  std::string path;  // UTF-8, "\" between components
  uint64_t size = 0;
  std::string sha256;    // 64 lower-case hex digits
  bool carried = false;  // in this package's archive; else kept from the earlier version

  bool operator==(const UpdateFile&) const = default;
};

struct UpdateManifest {
  std::string productKey;   // the uninstall entry's key name
  std::string fromVersion;  // the DisplayVersion the update applies to
  std::string toVersion;
  std::vector<UpdateFile> files;    // every file of the new version
  std::vector<ListedItem> removed;  // the earlier version's files and folders the new one lacks

  bool operator==(const UpdateManifest&) const = default;
};

// One item of a version as its payload holds it (the install record's two
// files included); folders have no size or digest.
struct VersionItem {
  bool folder = false;
  std::string path;  // UTF-8, "\" or "/" between components
  uint64_t size = 0;
  std::string sha256;
};

// The update from `earlier` to `later`: a file is kept when the earlier
// version has it at the same path (letter case aside, as Windows compares
// names) with the same size and digest, else carried; the install record's
// two files are always carried (they are the new version's record). Files
// in name order; removed items are the earlier files and folders whose
// path the new version has no item at.
UpdateManifest PlanUpdate(std::string productKey, std::string fromVersion, std::string toVersion,
                          const std::vector<VersionItem>& earlier, const std::vector<VersionItem>& later);

// A header line, the product and the two versions, one line per file and
// per removed item, and an end line with their count.
std::string RenderUpdateManifest(const UpdateManifest& manifest);

// The whole manifest or nothing: a cut-off or edited text, a path that
// could leave the install folder, a path named twice (letter case aside),
// a removed path the new version has, a value with control characters.
std::optional<UpdateManifest> ParseUpdateManifest(std::string_view text);

// The paths of the carried files, which the package's archive must hold.
std::vector<std::string> CarriedPaths(const UpdateManifest& manifest);

}  // namespace qx::payload
