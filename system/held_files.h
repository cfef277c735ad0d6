// Which files of an earlier install some program still holds, before any of
// them is moved aside, and which programs hold them. Reads only: opens
// nothing for writing and changes nothing.
#pragma once

#include <string>
#include <vector>

namespace qx {

struct HeldFile {
  std::wstring relativePath;          // as listed
  std::vector<std::wstring> holders;  // the programs as the system names them; empty when unknown
};

// The files below `folder` ("\" between components) that are held: open
// elsewhere without delete sharing, or the executable of a running process.
// The caller has found them as plain files reached without a link (a walk of
// the folder tells, for thousands of files at once); one missing by now, or
// a folder, is not held. In the given order. A running
// executable's holders are its processes; a file held open gets every
// program the Restart Manager lists for all files held open (it does not
// say which holds which), none where it lists nothing.
std::vector<HeldFile> FindHeldFiles(const std::wstring& folder, const std::vector<std::wstring>& relativeFiles);

}  // namespace qx
