// The held-file look of a reinstall, begun on a thread of its own while the
// product's programs are being stopped (the fixed waits after each stop),
// so that by the time the earlier install is read again and moved aside,
// most of its files are already known to be free: only the rest are opened
// then. A file found free early and held by the time of the move is caught
// by the move itself (a held file does not move; the user is asked).
#pragma once

#include <future>
#include <set>
#include <string>
#include <vector>

#include "install/earlier_install.h"
#include "system/held_files.h"

namespace qx::install {

class EarlyHeldLook {
 public:
  EarlyHeldLook() = default;
  EarlyHeldLook(const EarlyHeldLook&) = delete;
  EarlyHeldLook& operator=(const EarlyHeldLook&) = delete;
  ~EarlyHeldLook();

  // Reads `folder` (as ReadEarlierInstall) and opens each of its files.
  void Start(const std::string& folder);

  // The held files of `earlier`, read again now: the early look's answer
  // for the files it found free, a look now for every other one. The early
  // answer is used once; a later call (a retry) looks at every file.
  std::vector<HeldFile> Held(const EarlierInstall& earlier);

 private:
  std::wstring folder_;
  std::future<std::set<std::wstring>> free_;  // FileNameKey of each file found free
};

}  // namespace qx::install
