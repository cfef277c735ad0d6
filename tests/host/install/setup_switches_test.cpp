#include "install/setup_switches.h"

#include <gtest/gtest.h>

#include <set>

#include "install/exit_codes.h"

namespace qx::install {
namespace {

TEST(SetupSwitches, DeploymentLinesAreReadAsAdministratorsWriteThem) {
  SetupSwitches s = ParseSetupSwitches(L" /S /NODESKTOP /nopin /NoAutoStart /D=D:\\Apps\\QX Emu  ");
  EXPECT_TRUE(s.unattended);
  EXPECT_TRUE(s.noDesktop);
  EXPECT_TRUE(s.noPin);
  EXPECT_TRUE(s.noAutoStart);
  EXPECT_FALSE(s.usage);
  EXPECT_EQ(s.folder, L"D:\\Apps\\QX Emu");  // blanks kept, the trailing ones dropped
  EXPECT_EQ(s.mistake, L"");

  // The folder quoted anyway, the switch quoted whole, tabs between words.
  EXPECT_EQ(ParseSetupSwitches(L"/s\t/D=\"C:\\Program Files\\QX\"").folder, L"C:\\Program Files\\QX");
  s = ParseSetupSwitches(L"\"/D=C:\\a b\" /S");
  EXPECT_EQ(s.folder, L"C:\\a b");
  EXPECT_TRUE(s.unattended);
  // /D= takes the rest of the line: what follows is part of the folder.
  s = ParseSetupSwitches(L"/D=C:\\x /S");
  EXPECT_EQ(s.folder, L"C:\\x /S");
  EXPECT_FALSE(s.unattended);
  // A Chinese folder reaches the folder rules as written.
  EXPECT_EQ(ParseSetupSwitches(L"/S /D=D:\\游戏\\岚舟").folder, L"D:\\游戏\\岚舟");
  // A log file with blanks needs quotes, around the value or the switch.
  EXPECT_EQ(ParseSetupSwitches(L"/LOG=\"C:\\my logs\\setup.log\" /S").logFile, L"C:\\my logs\\setup.log");
  EXPECT_EQ(ParseSetupSwitches(L"\"/log=C:\\my logs\\setup.log\"").logFile, L"C:\\my logs\\setup.log");
  EXPECT_TRUE(ParseSetupSwitches(L"/?").usage);
  // No arguments: the installer as it always was.
  s = ParseSetupSwitches(L"");
  EXPECT_FALSE(s.unattended || s.usage || s.noDesktop || s.noPin || s.noAutoStart);
  EXPECT_TRUE(s.folder.empty() && s.logFile.empty() && s.mistake.empty());
}

TEST(SetupSwitches, WhatIsNotUnderstoodIsNamedNotGuessed) {
  EXPECT_EQ(ParseSetupSwitches(L"/S /silent /X").mistake, L"/silent");  // the first one
  EXPECT_EQ(ParseSetupSwitches(L"/SS").mistake, L"/SS");
  EXPECT_EQ(ParseSetupSwitches(L"/S /D=").mistake, L"/D=");
  EXPECT_EQ(ParseSetupSwitches(L"/S /D=  \"\"").mistake, L"/D=");
  EXPECT_EQ(ParseSetupSwitches(L"/LOG= /S").mistake, L"/LOG=");
  EXPECT_EQ(ParseSetupSwitches(L"D:\\Apps").mistake, L"D:\\Apps");
  EXPECT_EQ(ParseSetupSwitches(L"/S \"\"").mistake, L"\"\"");
  // A mistake does not hide the switches around it: the run refuses with its code.
  SetupSwitches s = ParseSetupSwitches(L"/S /bogus /D=C:\\QX");
  EXPECT_TRUE(s.unattended);
  EXPECT_EQ(s.folder, L"C:\\QX");
}

TEST(ExitCodes, EachOutcomeHasItsOwnDocumentedCode) {
  for (int result = -1; result >= -6; --result) EXPECT_EQ(ExitCodeForExtraction(result), 10 - result);
  EXPECT_EQ(ExitCodeForExtraction(-7), 8);  // the drive filled up: as too little space
  EXPECT_EQ(ExitCodeForExtraction(-8), 16);
  EXPECT_EQ(ExitCodeForExtraction(0), 16);
  std::set<int> codes;
  const std::wstring usage = SetupUsageText();
  for (const ExitCodeRow& row : ExitCodeTable()) {
    EXPECT_TRUE(codes.insert(row.code).second) << row.code;
    EXPECT_NE(usage.find(std::to_wstring(row.code) + L"\t" + std::wstring(row.chinese)), std::wstring::npos);
  }
  // 10 is the base of the extraction codes, never an outcome.
  for (int code = 0; code <= 18; ++code) EXPECT_EQ(codes.count(code), code == 10 ? 0u : 1u) << code;
  EXPECT_EQ(ExitCodeMeaning(kFilesInUse), L"files of the earlier install are in use");
  EXPECT_EQ(ExitCodeMeaning(99), L"unknown exit code");
}

}  // namespace
}  // namespace qx::install
