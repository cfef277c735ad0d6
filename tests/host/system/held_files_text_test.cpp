/*
 * Host tests for the text shown when installed files are held open by other programs, and for how
 * holder names are gathered. HeldFilesText writes a heading line, then one indented line per file
 * with its holders in full-width brackets, then a blank line and what to do. HolderNames merges
 * holders found for the file's own image with a process list, keyed by process id.
 */
#include "system/held_files_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "system/file_holders.h"

namespace qx {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(HeldFilesText, EachFileWithItsHoldersThenWhatToDo) {
  EXPECT_EQ(HeldFilesText(
                {{L"Emu.exe", {L"Emu.exe"}}, {L"data\\save.db", {L"notepad.exe", L"岚舟助手"}}, {L"logs\\a.log", {}}}),
            L"已安装的岚舟模拟器有以下文件正被其他程序使用，需先关闭这些程序才能安装：\n"
            L"    Emu.exe（Emu.exe）\n"
            L"    data\\save.db（notepad.exe、岚舟助手）\n"
            L"    logs\\a.log\n"
            L"\n关闭这些程序后点击“重试”，或点击“取消”退出安装。");
  // With more than three holders, three names are shown followed by the total count of five.
  EXPECT_THAT(HeldFilesText({{L"a.dll", {L"p1.exe", L"p2.exe", L"p3.exe", L"p4.exe", L"p5.exe"}}}),
              HasSubstr(L"    a.dll（p1.exe、p2.exe、p3.exe 等 5 个程序）\n"));
  // Unattended nobody presses a button: the text names none.
  EXPECT_THAT(HeldFilesText({{L"a.dll", {}}}, true), AllOf(HasSubstr(L"    a.dll\n\n关闭这些程序后再运行安装程序。"),
                                                           Not(HasSubstr(L"重试")), Not(HasSubstr(L"取消"))));
  // No name starts a line of its own.
  EXPECT_THAT(HeldFilesText({{L"a\r\nb.dll", {L"Title\nline"}}}), HasSubstr(L"\n    a  b.dll（Title line）\n\n"));
}

// Up to ten files each get a line. Beyond that, the tenth is followed by one line with the total,
// 12. The 13 line breaks are the heading, ten files, the count line and the blank line.
TEST(HeldFilesText, TenFilesAtMostThenTheirCount) {
  std::vector<HeldFile> held;
  for (int i = 1; i <= 10; ++i) held.push_back({L"f" + std::to_wstring(i) + L".dll", {}});
  EXPECT_THAT(HeldFilesText(held), Not(HasSubstr(L"等")));
  held.push_back({L"f11.dll", {}});
  held.push_back({L"f12.dll", {}});
  const std::wstring text = HeldFilesText(held);
  EXPECT_THAT(text, HasSubstr(L"    f10.dll\n    等 12 个文件\n\n关闭"));
  EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 13);
}

// Process 11 appears in both lists, so it shows the list's name. The empty name of 30 is dropped,
// and the list adds processes of its own only when the middle argument is true.
TEST(HolderNames, OwnImageFirstTheListOnlyForFilesHeldOpenEachNameOnce) {
  const std::vector<FileHolder> image = {{10, L"Emu.exe"}, {11, L"Emu.exe"}};
  const std::vector<FileHolder> listed = {{20, L"notepad.exe"}, {11, L"岚舟模拟器"}, {30, L""}};
  // For a process both know, the list's name is the friendlier one.
  EXPECT_THAT(HolderNames(image, true, listed), ElementsAre(L"Emu.exe", L"岚舟模拟器", L"notepad.exe"));
  EXPECT_THAT(HolderNames(image, false, listed), ElementsAre(L"Emu.exe", L"岚舟模拟器"));
  EXPECT_THAT(HolderNames({}, true, listed), ElementsAre(L"notepad.exe", L"岚舟模拟器"));
  EXPECT_THAT(HolderNames({{10, L"Emu.exe"}, {11, L"Emu.exe"}}, false, {}), ElementsAre(L"Emu.exe"));
}

}  // namespace
}  // namespace qx
