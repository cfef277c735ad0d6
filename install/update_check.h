// Whether an update package applies to what is installed, found before
// anything changes: the product's uninstall entry and its folder, the
// installed version (the entry's and the installed record's), and every
// file the update keeps holding exactly the bytes the manifest names
// (hashed on a few threads, off the window's thread).
#pragma once

#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "install/file_digest.h"
#include "payload/update_manifest.h"

namespace qx::install {

enum class UpdateVerdict {
  kFullInstaller,  // no manifest in the archive: a full installer
  kApplies,
  kUnreadable,    // the manifest is there and cannot be read whole
  kNotInstalled,  // no entry of the product, or its folder is gone
  kOtherVersion,
  kFileDiffers,  // a kept file is missing or holds other bytes
};

struct UpdateCheckResult {
  UpdateVerdict verdict = UpdateVerdict::kFullInstaller;
  std::optional<payload::UpdateManifest> manifest;
  std::string folder;            // the earlier install's (ANSI), when found
  std::string installedVersion;  // what the entry or the record says
  std::wstring differingFile;    // relative to the folder
  // What the verdict was drawn from: the installed record's files and every
  // kept file, as they were seen.
  std::vector<std::pair<std::wstring, FileStamp>> seen;
  // What reading the kept files cost, for the log.
  size_t keptFiles = 0;
  uint64_t keptBytes = 0;
  unsigned long milliseconds = 0;
};

class UpdateCheck {
 public:
  UpdateCheck() = default;
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;
  ~UpdateCheck();

  // Reads the running installer's archive for a manifest and checks the
  // install of `keyName` against it, on a thread: from the window's start,
  // so that the user who clicks seldom waits for the kept files' reading.
  void Start(const std::string& keyName);
  // At the click, after a Start: the verdict stands when the entry and every
  // file it was drawn from are as they were seen (sizes and times, no
  // second reading); else the check runs again. On a thread too.
  void Confirm(const std::string& keyName);
  bool Started() const { return result_.valid(); }
  bool Done() const;
  UpdateCheckResult Take();

 private:
  std::future<UpdateCheckResult> result_;
};

// The box's text of a refusal: the version the update is for, that the
// full installer is needed, and why.
std::wstring UpdateRefusalText(const UpdateCheckResult& result);
// The log's line of a refusal, the first differing file named.
std::wstring UpdateRefusalLog(const UpdateCheckResult& result);

}  // namespace qx::install
