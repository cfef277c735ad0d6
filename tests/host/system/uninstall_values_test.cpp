#include "system/uninstall_values.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

const RegistryValue* Find(const UninstallPlan& plan, const std::string& name) {
  for (const RegistryValue& v : plan.values)
    if (v.name == name) return &v;
  return nullptr;
}

TEST(UninstallValues, NumericEntriesAreDwordsOfTheirWholePart) {
  const UninstallPlan plan = PlanUninstallValues<char>(
      {{"EstimatedSize", "2048", true}, {"Half", "1.5", true}, {"Minus", "-1", true}, {"Huge", "1e30", true}}, "C:\\x");
  EXPECT_EQ(Find(plan, "EstimatedSize")->dword, 2048u);
  EXPECT_EQ(Find(plan, "Half")->dword, 1u);
  EXPECT_EQ(Find(plan, "Minus")->dword, 0xFFFFFFFFu);
  EXPECT_EQ(Find(plan, "Huge")->dword, 1u);
  for (const RegistryValue& v : plan.values) EXPECT_TRUE(v.isDword) << v.name;
}

// The two paths sit in the install folder; the command is quoted so that
// the system's blank-guessing start cannot run C:\Program.exe instead. The
// UTF-16 plan, which the registry writer uses, follows the same rules.
TEST(UninstallValues, PathsInTheFolderAndTheCommandQuoted) {
  const UninstallPlan plan = PlanUninstallValues<char>({{"RegeditKeyName", "QX"},
                                                        {"DisplayIcon", "QXSimulator.exe"},
                                                        {"DisplayName", "first"},
                                                        {"UninstallString", "uninstall.exe"},
                                                        {"DisplayName", "second"}},
                                                       "C:\\Program Files\\QX");
  ASSERT_EQ(plan.values.size(), 4u);
  EXPECT_EQ(Find(plan, "DisplayIcon")->text, "C:\\Program Files\\QX\\QXSimulator.exe");
  EXPECT_EQ(Find(plan, "UninstallString")->text, "\"C:\\Program Files\\QX\\uninstall.exe\"");
  EXPECT_EQ(plan.displayNameEntry, 4u);  // the later one names the shortcuts
  EXPECT_EQ(Find(plan, "RegeditKeyName"), nullptr);

  const BasicUninstallPlan<wchar_t> wide = PlanUninstallValues<wchar_t>(
      {{L"UninstallString", L"卸载.exe"}, {L"Publisher", L"青屿"}, {L"MyVersion", L"1760", true}}, L"D:\\é");
  ASSERT_EQ(wide.values.size(), 3u);
  EXPECT_EQ(wide.values[0].text, L"\"D:\\é\\卸载.exe\"");
  EXPECT_EQ(wide.values[1].text, L"青屿");
  EXPECT_EQ(wide.values[2].dword, 1760u);
  EXPECT_FALSE(wide.displayNameEntry);
}

// What deployment tools read comes after the settings' values; a name the
// settings set (in any case, as the registry compares) is theirs.
TEST(UninstallValues, DeploymentValuesBesideTheSettings) {
  UninstallPlan plan =
      PlanUninstallValues<char>({{"UninstallString", "uninstall.exe"}, {"DisplayName", "x"}}, "C:\\Program Files\\QX");
  AddDeploymentValues<char>(plan, "C:\\Program Files\\QX", {2049, "20261213"});
  ASSERT_EQ(plan.values.size(), 6u);
  EXPECT_EQ(plan.values[2].name, "InstallLocation");
  EXPECT_EQ(plan.values[2].text, "C:\\Program Files\\QX");
  EXPECT_TRUE(Find(plan, "EstimatedSize")->isDword);
  EXPECT_EQ(Find(plan, "EstimatedSize")->dword, 2049u);
  EXPECT_EQ(Find(plan, "InstallDate")->text, "20261213");
  EXPECT_EQ(Find(plan, "QuietUninstallString")->text, "\"C:\\Program Files\\QX\\uninstall.exe\" /S");

  UninstallPlan own =
      PlanUninstallValues<char>({{"estimatedSIZE", "7", true}, {"InstallLocation", "E:\\mine"}}, "C:\\x");
  AddDeploymentValues<char>(own, "C:\\x", {1, "20261213"});
  ASSERT_EQ(own.values.size(), 3u);  // no uninstall command: no quiet one either
  EXPECT_EQ(own.values[0].dword, 7u);
  EXPECT_EQ(own.values[1].text, "E:\\mine");
  EXPECT_EQ(own.values[2].name, "InstallDate");

  BasicUninstallPlan<wchar_t> wide = PlanUninstallValues<wchar_t>({{L"UninstallString", L"卸载.exe"}}, L"D:\\青");
  AddDeploymentValues<wchar_t>(wide, L"D:\\青", {3, "20261213"});
  EXPECT_EQ(wide.values.back().text, L"\"D:\\青\\卸载.exe\" /S");
}

TEST(DisplayIconFolder, TextBeforeTheLastBackslash) {
  EXPECT_EQ(FolderOfDisplayIcon("D:\\Apps\\QXSimulator\\QXSimulator.exe"), "D:\\Apps\\QXSimulator");
  EXPECT_EQ(FolderOfDisplayIcon("D:\\QXSimulator.exe"), "D:");
  EXPECT_EQ(FolderOfDisplayIcon("QXSimulator.exe"), "QXSimulator.exe");
  EXPECT_EQ(FolderOfDisplayIcon(""), "");
}

// The uninstaller deletes HKLM\...\Uninstall\<name>: an empty name is the
// whole Uninstall key, a nested one somebody else's.
TEST(EntryKeyName, OnlyAnEntryOfItsOwn) {
  EXPECT_TRUE(IsEntryKeyName("QXSimulator"));
  EXPECT_TRUE(IsEntryKeyName("{0F8C2B4E-1111} x"));
  EXPECT_FALSE(IsEntryKeyName(""));
  EXPECT_FALSE(IsEntryKeyName("QXSimulator\\..\\Other"));
  EXPECT_FALSE(IsEntryKeyName("\\"));
  EXPECT_FALSE(IsEntryKeyName(std::string(256, 'k')));
}

}  // namespace
}  // namespace qx
