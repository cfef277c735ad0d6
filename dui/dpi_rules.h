// How layout units (pixels at 96 DPI, as the XML is written) become pixels
// at the window's DPI, and which drawn picture serves a scale. Pure rules:
// no Windows headers, so they build and are tested natively as well.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dui/markup.h"

namespace qx::dui {

inline constexpr int kBaseDpi = 96;

// Units times dpi / 96, rounded down (toward minus infinity), so that edges
// scaled one by one keep their order and 610x390 becomes 762x487 at 120 DPI.
// A DPI below 96 or absurdly high is taken as 96 (a broken setting).
int ToPixels(int units, int dpi);
Rect ToPixels(const Rect& units, int dpi);

// The scales pictures are drawn at, in percent, smallest first.
inline constexpr int kPictureScales[] = {100, 150, 200};

// The smallest drawn scale at least as large as the DPI's (so a picture is
// only ever scaled down); the largest beyond it.
int PictureScaleFor(int dpi);

// "image\x.bmp" at 150 -> "image\x@150.png" (pictures drawn for a larger
// scale are PNG files); at 100 the name as given.
std::string PictureNameAt(std::string_view file, int scalePercent);

// A source rectangle in 1x picture units, in the pixels of a picture drawn
// at the scale.
Rect SourceAtScale(const Rect& source, int scalePercent);

// Premultiplied 32-bit pixels (B, G, R, A in each word's bytes, rows top to
// bottom) scaled down to `to` with a box filter: each target pixel is the
// area-weighted mean of the source pixels it covers. `to` no larger than
// `from` in either direction; nothing when the sizes do not fit the pixels.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
Picture BoxDownscale(const Picture& from, int width, int height);

}  // namespace qx::dui
