/*
 * Tests for four text helpers: splitting a settings line at its first equals sign with blanks
 * trimmed, deciding whether a value reads as a finite double, splitting a zero-separated list by
 * byte count, and comparing with ASCII-only case folding. Each test passes literals to one helper,
 * so no test depends on another.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(SettingsEntry, BlanksAroundKeyAndValueAreDropped) {
  const KeyValue kv = SplitEntry("RegeditKeyName\t\t=\tQXSimulator");
  EXPECT_EQ(kv.key, "RegeditKeyName");
  EXPECT_EQ(kv.value, "QXSimulator");
  EXPECT_EQ(SplitEntry(" \tNoModify = 1\t ").value, "1");
}

TEST(SettingsEntry, ValueKeepsEverythingAfterTheFirstEquals) {
  const KeyValue kv = SplitEntry("a=b=c");
  EXPECT_EQ(kv.key, "a");
  EXPECT_EQ(kv.value, "b=c");
  // An empty key is kept rather than rejected. A line with no equals sign becomes all key and an
  // empty value.
  EXPECT_EQ(SplitEntry("=x").key, "");
  EXPECT_EQ(SplitEntry("lonely").key, "lonely");
  EXPECT_EQ(SplitEntry("lonely").value, "");
}

TEST(NumericFlag, NumbersWithBlanksAroundAreNumeric) {
  for (const char* v : {"7", " 1760", "1\t", "-2", "1.5", "1e3"}) EXPECT_TRUE(IsNumericValue(v)) << v;
}

TEST(NumericFlag, TextAndVersionStringsAreNot) {
  for (const char* v : {"", "  ", "0.2.0.1760", "7GB", "QXSimulator", "1 2", "\xC0\xBB"})
    EXPECT_FALSE(IsNumericValue(v)) << v;
}

// The edges where a double's stream extraction decides.
TEST(NumericFlag, ReadsAsStreamExtractionOfADouble) {
  for (const char* v : {"+5", ".5", "5.", "\n7", "-0", "1E-3", "007"}) EXPECT_TRUE(IsNumericValue(v)) << v;
  for (const char* v : {"inf", "nan", "-inf", "1e", ".", "+", "+-1", "--1", "1e999", "0x10", "1,5"})
    EXPECT_FALSE(IsNumericValue(v)) << v;
  // The range: what rounds to infinity or to zero is out, tiny numbers are in.
  for (const char* v : {"1e308", "-1e-310", "2.4703282292062328e-324", "0e999"}) EXPECT_TRUE(IsNumericValue(v)) << v;
  // 1.8e308 is past the largest double. The 7-ending literal lies just below half the smallest
  // subnormal, so it rounds to zero. An exponent sign with no digits leaves the text unread.
  for (const char* v : {"1.8e308", "-1e-400", "2.4703282292062327e-324", "1e+", "1.5e-"})
    EXPECT_FALSE(IsNumericValue(v)) << v;
}

TEST(ZeroList, ParsesByCountEvenWithoutTheFinalZero) {
  const char full[] = "a\0bc\0\0";
  // The size minus one drops the literal's own terminator. The double zero that ends the list adds
  // no empty entry.
  EXPECT_EQ(SplitZeroList(full, sizeof full - 1), (std::vector<std::string>{"a", "bc"}));
  // A truncated reader result: the last string lacks its zero.
  const char cut[] = {'a', '\0', 'b', 'c'};
  EXPECT_EQ(SplitZeroList(cut, sizeof cut), (std::vector<std::string>{"a", "bc"}));
  EXPECT_TRUE(SplitZeroList("", 0).empty());
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsIgnoreAsciiCase("qxsimulator.EXE", "QXSimulator.exe"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase("QXSimulator.exe", "QXSimulator.ex"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase("\xC0", "\xE0"));  // not Latin-1 folding
}

}  // namespace
}  // namespace qx
