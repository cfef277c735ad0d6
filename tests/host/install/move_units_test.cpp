#include "install/move_units.h"

#include <gtest/gtest.h>

namespace qx::install {
namespace {

TreeEntry Folder(const std::wstring& path, bool link = false) { return {path, path, true, link}; }
TreeEntry File(const std::wstring& path) { return {path, path, false, false}; }

using Units = std::vector<std::wstring>;

TEST(MoveUnits, AWholeProductGoesInAHandfulOfRenames) {
  std::vector<TreeEntry> tree = {File(L"a.exe"), Folder(L"bin")};
  ListedKeys listed = {{L"a.exe"}, {L"bin"}};
  for (int i = 0; i < 1000; ++i) {
    tree.push_back(File(L"bin\\f" + std::to_wstring(i)));
    listed.files.insert(L"bin\\f" + std::to_wstring(i));
  }
  EXPECT_EQ(MoveUnits(tree, listed), (Units{L"a.exe", L"bin"}));
}

// The user's saves and a mod stay where they are: their folders are not
// moved whole, the product's files around them are, one by one.
TEST(MoveUnits, TheUsersFilesStayInPlace) {
  const std::vector<TreeEntry> tree = {
      Folder(L"bin"),          File(L"bin\\core.dll"), Folder(L"bin\\plugins"), File(L"bin\\plugins\\p.dll"),
      File(L"bin\\mymod.dll"), Folder(L"saves"),       File(L"saves\\slot1"),   File(L"main.exe"),
      File(L"notes.txt")};
  const ListedKeys listed = {{L"bin\\core.dll", L"bin\\plugins\\p.dll", L"main.exe"}, {L"bin", L"bin\\plugins"}};
  EXPECT_EQ(MoveUnits(tree, listed), (Units{L"bin\\core.dll", L"bin\\plugins", L"main.exe"}));
}

// What a link names is not ours: a listed folder holding one, or a listed
// name that is now a link, is never moved whole.
TEST(MoveUnits, LinksAreNeverMoved) {
  const std::vector<TreeEntry> tree = {Folder(L"bin"), File(L"bin\\a.dll"), Folder(L"bin\\linked", true),
                                       Folder(L"data", true)};
  const ListedKeys listed = {{L"bin\\a.dll"}, {L"bin", L"bin\\linked", L"data"}};
  EXPECT_EQ(MoveUnits(tree, listed), (Units{L"bin\\a.dll"}));
}

TEST(MoveUnits, EmptyListedFoldersAndNothingListed) {
  EXPECT_EQ(MoveUnits({Folder(L"empty"), Folder(L"empty\\deeper")}, {{}, {L"empty", L"empty\\deeper"}}),
            (Units{L"empty"}));
  EXPECT_EQ(MoveUnits({Folder(L"x"), File(L"x\\y")}, {}), Units{});
  // Keys decide, not the spelling on disk.
  EXPECT_EQ(MoveUnits({{L"BIN", L"bin", true, false}, {L"BIN\\A", L"bin\\a", false, false}}, {{L"bin\\a"}, {L"bin"}}),
            (Units{L"BIN"}));
}

// The user put a folder where the product had a file: that folder is the
// user's, and so the product's folder around it is not moved whole.
TEST(MoveUnits, AnEntryOfTheOtherKindIsTheUsers) {
  const std::vector<TreeEntry> tree = {Folder(L"docs"), Folder(L"docs\\readme.txt"), File(L"docs\\other.txt")};
  EXPECT_EQ(MoveUnits(tree, {{L"docs\\readme.txt", L"docs\\other.txt"}, {L"docs"}}), (Units{L"docs\\other.txt"}));
}

}  // namespace
}  // namespace qx::install
