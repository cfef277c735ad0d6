#include "dui/text_fit.h"

#include <gtest/gtest.h>

namespace qx::dui {
namespace {

// Every unit ten pixels wide, a dot three.
int Width(std::wstring_view text) {
  int w = 0;
  for (wchar_t c : text) w += c == L'.' ? 3 : 10;
  return w;
}

std::wstring Fit(std::wstring_view path, int units) { return PathEllipsis(path, units * 10, Width); }

TEST(PathEllipsis, KeepsDriveAndLastComponentAndAsMuchOfTheFrontAsFits) {
  const std::wstring path = L"D:\\Apps\\Games\\QXSimulator";
  EXPECT_EQ(Fit(path, 25), path);
  EXPECT_EQ(PathEllipsis(path, Width(path) - 1, Width), L"D:\\Apps\\Game...\\QXSimulator");
  EXPECT_EQ(Fit(path, 17), L"D:\\A...\\QXSimulator");
  // Down to the drive alone in front; then the last component is cut too.
  EXPECT_EQ(Fit(path, 15), L"D:...\\QXSimulator");
  EXPECT_EQ(Fit(path, 10), L"D:...\\QXSim...");
  EXPECT_EQ(Fit(path, 2), L"D:...");
  // A share keeps its server; a text without "\" is cut at its end.
  EXPECT_EQ(Fit(L"\\\\server\\share\\deep\\QX", 12), L"\\\\server...\\QX");
  EXPECT_EQ(Fit(L"QXSimulator", 6), L"QXSim...");
  EXPECT_EQ(Fit(L"", 0), L"");
}

TEST(PathEllipsis, NeverCutsASurrogatePair) {
  // U+1F600 twice in the front: a cut between its halves would draw garbage.
  const std::wstring path = L"D:\\ab\xD83D\xDE00\xD83D\xDE00\\QX";
  for (int units = 0; units < 12; ++units) {
    const std::wstring fit = Fit(path, units);
    for (size_t i = 0; i + 1 < fit.size(); ++i) {
      if (fit[i] >= 0xD800 && fit[i] <= 0xDBFF) {
        EXPECT_TRUE(fit[i + 1] >= 0xDC00 && fit[i + 1] <= 0xDFFF) << units;
      }
    }
  }
}

}  // namespace
}  // namespace qx::dui
