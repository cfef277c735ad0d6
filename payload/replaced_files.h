// A file that stood in the install folder before the unpacking (one the
// user kept there) and that the unpacking is about to replace: whoever runs
// the install may move it out of the way first, to put it back if the run
// is undone. The unpacking calls the keeper on its own thread.
#pragma once

#include <functional>
#include <string>

namespace qx::payload {

using ReplacedFileKeeper = std::function<void(const std::wstring& path)>;

// Set while the run may still be undone; an empty keeper: files are
// replaced as they stand.
void SetReplacedFileKeeper(ReplacedFileKeeper keeper);

// The unpacking's side: called before an existing file at `path` is
// deleted to make room for an item.
void KeepBeforeReplacing(const std::wstring& path);

}  // namespace qx::payload
