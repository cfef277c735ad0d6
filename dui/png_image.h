// The skin's pictures drawn for larger scales come as PNG files (they are
// four times the pixels of the 1x BMPs, and PNG's row filters keep them
// small). Pure code: no Windows headers, tested and fuzzed natively.
#pragma once
#include <optional>
#include <string_view>

#include "dui/dpi_rules.h"

namespace qx::dui {

// A PNG file of 8-bit truecolour with or without alpha, not interlaced (what
// the skin's pictures are), as straight-alpha 0xAARRGGBB pixels, rows top to
// bottom. Nothing for any other kind, a damaged file (every chunk's CRC is
// checked), or one larger than 8192 pixels either way.
std::optional<Picture> DecodePng(std::string_view bytes);

}  // namespace qx::dui
