/*
 * Checks how layout units become pixels at a display DPI, rounding down, with out-of-range DPI
 * settings treated as the base. Also checks which picture scale is picked for a DPI, how that
 * picture's file name and source rectangle follow the scale, and how BoxDownscale averages a
 * larger picture down.
 */
#include "dui/dpi_rules.h"

#include <gtest/gtest.h>

namespace qx::dui {
namespace {

TEST(DpiRules, TheWindowAtEachCommonScale) {
  const std::pair<int, std::pair<int, int>> sizes[] = {
      {96, {610, 390}}, {120, {762, 487}}, {144, {915, 585}}, {168, {1067, 682}}, {192, {1220, 780}}};
  for (const auto& [dpi, size] : sizes) {
    EXPECT_EQ(ToPixels(610, dpi), size.first) << dpi;
    EXPECT_EQ(ToPixels(390, dpi), size.second) << dpi;
  }
}

TEST(DpiRules, EdgesKeepTheirOrderAndNegativeUnitsRoundDown) {
  for (int dpi : {96, 110, 120, 144, 168, 192, 240, 288})
    for (int u = -50; u < 700; ++u) ASSERT_LE(ToPixels(u, dpi), ToPixels(u + 1, dpi)) << dpi << " " << u;
  // Rounding goes toward negative infinity, not toward zero, so edges never cross when moved by
  // one unit.
  EXPECT_EQ(ToPixels(-1, 120), -2);  // -1.25
  EXPECT_EQ(ToPixels(Rect{-4, 0, 10, 3}, 144), (Rect{-6, 0, 15, 4}));
}

TEST(DpiRules, ABrokenDpiSettingCountsAsTheBase) {
  // Zero, negative, below-96 and very large settings all leave 610 unscaled.
  for (int dpi : {0, -96, 95, 96 * 17, 1 << 30}) EXPECT_EQ(ToPixels(610, dpi), 610) << dpi;
  EXPECT_EQ(PictureScaleFor(0), 100);
}

TEST(DpiRules, APictureIsOnlyEverScaledDown) {
  // The chosen scale covers the DPI's factor; for example, 97 needs more than 100% and takes 150,
  // so pictures are reduced and never enlarged.
  const std::pair<int, int> picks[] = {{96, 100},  {97, 150},  {120, 150}, {144, 150},
                                       {145, 200}, {192, 200}, {288, 200}};
  for (const auto& [dpi, scale] : picks) EXPECT_EQ(PictureScaleFor(dpi), scale) << dpi;
}

TEST(DpiRules, PictureNamesAndSourcesAtAScale) {
  EXPECT_EQ(PictureNameAt("image\\bg.bmp", 100), "image\\bg.bmp");
  EXPECT_EQ(PictureNameAt("image\\bg.bmp", 150), "image\\bg@150.png");
  EXPECT_EQ(PictureNameAt("image/bg.bmp", 200), "image/bg@200.png");
  // Only the last component's extension is replaced; a dot in the folder name is left alone.
  EXPECT_EQ(PictureNameAt("im.age\\bg", 200), "im.age\\bg@200.png");
  // 101 × 1.5 = 151.5 rounds down to 151, as in ToPixels.
  EXPECT_EQ(SourceAtScale({0, 40, 101, 80}, 150), (Rect{0, 60, 151, 120}));
  EXPECT_EQ(SourceAtScale({0, 40, 101, 80}, 200), (Rect{0, 80, 202, 160}));
}

// An ARGB word with the same value in all three colour channels.
uint32_t Gray(uint32_t v, uint32_t a = 255) { return a << 24 | v << 16 | v << 8 | v; }

TEST(DpiRules, BoxDownscaleAveragesWhatEachPixelCovers) {
  // Halving: each target pixel is the mean of a 2x2 block.
  const Picture checker{2, 2, {Gray(0), Gray(255), Gray(255), Gray(0)}};
  const Picture half = BoxDownscale(checker, 1, 1);
  ASSERT_EQ(half.pixels.size(), 1u);
  // (0 + 255 + 255 + 0) / 4 = 127.5, which comes out as 128.
  EXPECT_EQ(half.pixels[0], Gray(128));
  // 3 -> 2 (a 1.5x picture shown at 1x): the middle pixel splits in halves.
  const Picture row{3, 1, {Gray(0), Gray(90), Gray(240)}};
  const Picture two = BoxDownscale(row, 2, 1);
  ASSERT_EQ(two.pixels.size(), 2u);
  EXPECT_EQ(two.pixels[0], Gray(30));   // (2 * 0 + 1 * 90) / 3
  EXPECT_EQ(two.pixels[1], Gray(190));  // (1 * 90 + 2 * 240) / 3
  // Premultiplied transparency averages into a softer, not a darker, edge.
  const Picture edge{2, 1, {Gray(255, 255), 0}};
  // Half of an opaque white pixel and a fully transparent one gives colour and alpha both 128.
  EXPECT_EQ(BoxDownscale(edge, 1, 1).pixels[0], Gray(128, 128));
  // A flat picture stays flat at any size; the same size is the picture.
  const Picture flat{7, 5, std::vector<uint32_t>(35, 0x80402010)};
  for (const auto& [w, h] : {std::pair{4, 3}, std::pair{6, 5}, std::pair{1, 1}})
    for (uint32_t p : BoxDownscale(flat, w, h).pixels) ASSERT_EQ(p, 0x80402010u);
  EXPECT_EQ(BoxDownscale(row, 3, 1).pixels, row.pixels);
}

TEST(DpiRules, BoxDownscaleRefusesWhatItCannotDo) {
  const Picture small{2, 2, std::vector<uint32_t>(4)};
  EXPECT_TRUE(BoxDownscale(small, 3, 2).pixels.empty());  // up
  EXPECT_TRUE(BoxDownscale(small, 0, 1).pixels.empty());
  // Three pixels for a 2x2 picture: the stated size and the pixel count disagree.
  EXPECT_TRUE(BoxDownscale(Picture{2, 2, std::vector<uint32_t>(3)}, 1, 1).pixels.empty());
}

}  // namespace
}  // namespace qx::dui
