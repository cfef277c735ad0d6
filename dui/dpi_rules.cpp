/*
 * Converts layout units to pixels at a DPI, picks the drawn picture scale that serves a DPI, and
 * gives that picture's file name. It also maps 1x source rectangles into that picture and
 * box-filters a picture down to the size it is shown at. ToPixels and SourceAtScale share
 * FloorDiv, so negative coordinates round toward minus infinity.
 */
#include "dui/dpi_rules.h"

#include <algorithm>
#include <cstdint>

namespace qx::dui {
namespace {

// 16 x the base: beyond any screen there is.
constexpr int kLargestDpi = kBaseDpi * 16;

// Any DPI outside [96, 1536] becomes 96, so callers never scale by zero, a negative value or an
// overflowing one.
int Sane(int dpi) { return dpi < kBaseDpi || dpi > kLargestDpi ? kBaseDpi : dpi; }

// Floor division for a positive divisor: -7 / 2 gives -((7 + 1) / 2) = -4, not the truncated -3.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// The 64-bit product keeps large unit values from overflowing before the division: at 120 DPI, 610
// gives 73200 / 96 = 762.5, which floors to 762.
int ToPixels(int units, int dpi) { return static_cast<int>(FloorDiv(int64_t{units} * Sane(dpi), kBaseDpi)); }

Rect ToPixels(const Rect& units, int dpi) {
  return {ToPixels(units.left, dpi), ToPixels(units.top, dpi), ToPixels(units.right, dpi), ToPixels(units.bottom, dpi)};
}

int PictureScaleFor(int dpi) {
  // Compares scale * 96 against dpi * 100 to avoid fractions: at 120 DPI, 150 * 96 = 14400 is the
  // first to reach 12000.
  const int wanted = Sane(dpi) * 100;  // percent x 96
  for (int scale : kPictureScales)
    if (scale * kBaseDpi >= wanted) return scale;
  // Only reached above 192 DPI, where no drawn scale is large enough.
  return kPictureScales[std::size(kPictureScales) - 1];
}

std::string PictureNameAt(std::string_view file, int scalePercent) {
  if (scalePercent == 100) return std::string(file);
  const size_t slash = file.find_last_of("\\/");
  const size_t dot = file.rfind('.');
  const size_t cut =
      dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ? file.size() : dot;
  return std::string(file.substr(0, cut)) + "@" + std::to_string(scalePercent) + ".png";
}

Rect SourceAtScale(const Rect& source, int scalePercent) {
  const auto at = [scalePercent](int v) { return static_cast<int>(FloorDiv(int64_t{v} * scalePercent, 100)); };
  return {at(source.left), at(source.top), at(source.right), at(source.bottom)};
}

Picture BoxDownscale(const Picture& from, int width, int height) {
  if (from.width <= 0 || from.height <= 0 || width <= 0 || height <= 0 || width > from.width || height > from.height ||
      from.pixels.size() != static_cast<size_t>(from.width) * from.height)
    return {};
  // Coordinates in units of 1 / (target size): source pixel i spans
  // [i * width, (i + 1) * width), target pixel j spans [j * from, (j + 1) * from).
  struct Span {
    int first = 0, last = 0;       // source pixels touched
    std::vector<int64_t> weights;  // their overlap, per source pixel
  };
  const auto spans = [](int source, int target) {
    std::vector<Span> out(static_cast<size_t>(target));
    for (int j = 0; j < target; ++j) {
      const int64_t begin = int64_t{j} * source, end = begin + source;
      Span& span = out[static_cast<size_t>(j)];
      // Example with 3 source and 2 target pixels: target 0 spans [0, 3), touching source 0 with
      // weight 2 and source 1 with weight 1. Each target's weights add up to the source size.
      span.first = static_cast<int>(begin / target);
      span.last = static_cast<int>((end - 1) / target);
      for (int i = span.first; i <= span.last; ++i) {
        const int64_t lo = std::max<int64_t>(begin, int64_t{i} * target);
        const int64_t hi = std::min<int64_t>(end, int64_t{i + 1} * target);
        span.weights.push_back(hi - lo);
      }
    }
    return out;
  };
  const std::vector<Span> columns = spans(from.width, width), rows = spans(from.height, height);
  Picture to{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  const uint64_t area = uint64_t(from.width) * from.height;  // the weights of one target pixel add up to it
  for (int y = 0; y < height; ++y) {
    const Span& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const Span& column = columns[static_cast<size_t>(x)];
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int sy = row.first; sy <= row.last; ++sy) {
        const uint64_t wy = static_cast<uint64_t>(row.weights[static_cast<size_t>(sy - row.first)]);
        const uint32_t* line = &from.pixels[static_cast<size_t>(sy) * from.width];
        for (int sx = column.first; sx <= column.last; ++sx) {
          const uint64_t w = wy * static_cast<uint64_t>(column.weights[static_cast<size_t>(sx - column.first)]);
          const uint32_t p = line[sx];
          for (int c = 0; c < 4; ++c) sum[c] += w * ((p >> (8 * c)) & 0xFF);
        }
      }
      uint32_t out = 0;
      // Adding half the area rounds each channel's weighted mean to the nearest value instead of
      // down.
      for (int c = 0; c < 4; ++c) out |= static_cast<uint32_t>((sum[c] + area / 2) / area) << (8 * c);
      to.pixels[static_cast<size_t>(y) * width + x] = out;
    }
  }
  return to;
}

}  // namespace qx::dui
