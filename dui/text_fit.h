// A path shortened to the width of its box as the system's own dialogs
// shorten one: the drive and the last component kept, "..." between them
// in place of what does not fit. Pure rules: no Windows headers.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace qx::dui {

// How wide a text is drawn, in pixels.
using TextWidth = std::function<int(std::wstring_view)>;

// The path as it is when it fits `maxWidth`. Else as much of its front as
// fits (never less than the drive, or a share's server), "...", and the
// last component with its "\"; when even the drive and the last component
// do not fit, that component is cut at its end with "..." too. A text
// without "\" is cut at its end.
std::wstring PathEllipsis(std::wstring_view path, int maxWidth, const TextWidth& width);

}  // namespace qx::dui
