#include "core/folder_rules.h"

#include <gtest/gtest.h>

TEST(FolderRules, DefaultFollowsPlatform) {
  EXPECT_EQ(qx::DefaultInstallFolderFor(true), "C:\\Program Files (x86)\\QXSimulator");
  EXPECT_EQ(qx::DefaultInstallFolderFor(false), "C:\\Program Files\\QXSimulator");
}

TEST(FolderRules, DialogChoiceGetsProductFolderOnce) {
  EXPECT_EQ(qx::FolderFromDialogChoice(""), std::nullopt);
  EXPECT_EQ(qx::FolderFromDialogChoice("E:\\"), "E:\\QXSimulator");
  EXPECT_EQ(qx::FolderFromDialogChoice("D:\\Games"), "D:\\Games\\QXSimulator");
  EXPECT_EQ(qx::FolderFromDialogChoice("D:\\Games\\"), "D:\\Games\\QXSimulator");
  // Only one separator goes; an existing product folder is not recognised.
  EXPECT_EQ(qx::FolderFromDialogChoice("D:\\a\\\\"), "D:\\a\\\\QXSimulator");
  EXPECT_EQ(qx::FolderFromDialogChoice("D:\\QXSimulator"), "D:\\QXSimulator\\QXSimulator");
}

TEST(FolderRules, RefusedRangeIsInclusiveAndNarrow) {
  EXPECT_TRUE(qx::ContainsRefusedUnit(u"C:\\\u4E2D"));
  EXPECT_TRUE(qx::ContainsRefusedUnit(u"\u4E00"));
  EXPECT_TRUE(qx::ContainsRefusedUnit(u"\u9FCF"));
  EXPECT_FALSE(qx::ContainsRefusedUnit(u"\u4DFF\u9FD0"));
  EXPECT_FALSE(qx::ContainsRefusedUnit(u"D:\\\u30B2\u30FC\u30E0\\\uAC8C\uC784\\\uFF01"));
  EXPECT_FALSE(qx::ContainsRefusedUnit(u""));
}

TEST(FolderRules, DeepestItemSetsTheLongestFolder) {
  qx::InstallDepth depth;
  // A folder alone leaves room for an 8.3 name inside it.
  EXPECT_EQ(qx::LongestInstallFolder(depth), 247u);
  depth.Add(15, false);  // QXSimulator.exe: folder, "\\", name and the zero in 260
  depth.Add(9, false);
  EXPECT_EQ(qx::LongestInstallFolder(depth), 243u);
  depth.Add(10, true);  // a folder item keeps 12 for its own files
  EXPECT_EQ(qx::LongestInstallFolder(depth), 236u);
  depth.Add(230, false);
  EXPECT_EQ(qx::LongestInstallFolder(depth), 28u);
  depth.Add(258, false);  // even a one-character folder is too long
  EXPECT_EQ(qx::LongestInstallFolder(depth), 0u);
  qx::InstallDepth folders;
  folders.Add(246, true);
  EXPECT_EQ(qx::LongestInstallFolder(folders), 0u);
  folders = {};
  folders.Add(245, true);
  EXPECT_EQ(qx::LongestInstallFolder(folders), 1u);
}

TEST(FolderRules, LongPathBreaksIntoLinesForAMessageBox) {
  EXPECT_EQ(qx::PathInLines(L"D:\\Apps\\QX", 20), L"D:\\Apps\\QX");
  // After a "\\" where the next component would not fit, inside one longer than a line.
  EXPECT_EQ(qx::PathInLines(L"D:\\Games\\Emulators\\QX", 12), L"D:\\Games\\\nEmulators\\QX");
  EXPECT_EQ(qx::PathInLines(L"D:\\0123456789abcdef\\QX", 8), L"D:\\\n01234567\n89abcdef\n\\QX");
  EXPECT_EQ(qx::PathInLines(L"", 8), L"");
}
