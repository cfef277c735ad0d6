/*
 * Tests for the uninstall rules. They cover parsing the uninstaller's arguments and building the
 * worker's command line, judging gathered Evidence into one Refusal, and composing the message
 * texts. They also cover recognising the reinstall's work folder names and telling whether a
 * report settings file is the installer's own for this folder. Proved builds evidence that passes
 * every check, so each judge case spoils one field and expects one refusal.
 */
#include "uninstall/uninstall_rules.h"

#include <gtest/gtest.h>

using namespace qx::uninstall;

TEST(UninstallArguments, SilentSwitchAndTheWorkersLine) {
  EXPECT_FALSE(ParseArguments({}).silent);
  EXPECT_TRUE(ParseArguments({L"/S"}).silent);
  EXPECT_TRUE(ParseArguments({L"/s", L"unknown"}).silent);
  // Only the slash form counts, in either letter case. An unknown word beside it is ignored, and
  // the dash form is not silent.
  EXPECT_FALSE(ParseArguments({L"-S"}).silent);

  Arguments worker;
  worker.folder = L"D:\\Games\\QXSimulator";
  worker.originalProgram = L"uninstall.exe";
  worker.originalProcess = 124;
  worker.resultPipe = 88;
  worker.silent = true;
  // The worker line has a fixed order: /qx-worker, then the folder, the program file name, the
  // process number, the pipe number and an optional /S.
  const auto parsed = ParseArguments({L"/qx-worker", worker.folder, worker.originalProgram, L"124", L"88", L"/S"});
  EXPECT_TRUE(parsed.worker);
  EXPECT_TRUE(parsed.silent);
  EXPECT_EQ(parsed.folder, worker.folder);
  EXPECT_EQ(parsed.originalProgram, L"uninstall.exe");
  EXPECT_EQ(parsed.originalProcess, 124u);
  EXPECT_EQ(parsed.resultPipe, 88u);
  EXPECT_EQ(WorkerCommandLine(L"C:\\t\\qx.exe", worker),
            L"\"C:\\t\\qx.exe\" /qx-worker \"D:\\Games\\QXSimulator\" \"uninstall.exe\" 124 88 /S");
  // A trailing "\" would escape the closing quote.
  worker.folder = L"D:\\Games\\";
  worker.silent = false;
  EXPECT_EQ(WorkerCommandLine(L"q.exe", worker), L"\"q.exe\" /qx-worker \"D:\\Games\" \"uninstall.exe\" 124 88");
}

TEST(UninstallArguments, AnIncompleteWorkerLineIsNoWorker) {
  // Each line breaks one rule: too few words, a zero process number, a pipe number with trailing
  // text, a program name with a path part, an empty folder, or a pipe number too large to fit.
  for (const std::vector<std::wstring>& words :
       std::vector<std::vector<std::wstring>>{{L"/qx-worker", L"C:\\x", L"u.exe", L"1"},
                                              {L"/qx-worker", L"C:\\x", L"u.exe", L"0", L"2"},
                                              {L"/qx-worker", L"C:\\x", L"u.exe", L"1", L"2x"},
                                              {L"/qx-worker", L"C:\\x", L"..\\u.exe", L"1", L"2"},
                                              {L"/qx-worker", L"C:\\x", L"sub\\u.exe", L"1", L"2"},
                                              {L"/qx-worker", L"", L"u.exe", L"1", L"2"},
                                              {L"/qx-worker", L"C:\\x", L"u.exe", L"1", L"99999999999999999999"}})
    EXPECT_FALSE(ParseArguments(words).worker) << words[2] << L" " << words[3];
}

namespace {

Evidence Proved() {
  Evidence e;
  // kProved needs every proof flag true and both entry folders equal to the judged folder.
  // folderIsLink is left at its default.
  e.folderAllowed = e.recordLoaded = e.mainProgramPresent = e.mainProgramListed = e.keyNameValid = true;
  e.entryPresent = true;
  e.entryIconFolder = e.entryUninstallFolder = "D:\\Games\\QXSimulator";
  return e;
}

}  // namespace

TEST(UninstallJudge, EachMissingProofRefuses) {
  const std::string folder = "D:\\Games\\QXSimulator";
  EXPECT_EQ(Judge(Proved(), folder), Refusal::kProved);
  struct Case {
    void (*spoil)(Evidence&);
    Refusal expected;
  } cases[] = {
      {[](Evidence& e) { e.folderAllowed = false; }, Refusal::kUnsafeFolder},
      {[](Evidence& e) { e.folderIsLink = true; }, Refusal::kFolderIsLink},
      {[](Evidence& e) { e.recordLoaded = false; }, Refusal::kNoRecord},
      {[](Evidence& e) { e.mainProgramPresent = false; }, Refusal::kNoMainProgram},
      {[](Evidence& e) { e.mainProgramListed = false; }, Refusal::kNoMainProgram},
      {[](Evidence& e) { e.keyNameValid = false; }, Refusal::kBadKeyName},
      {[](Evidence& e) { e.entryIconFolder = "C:"; }, Refusal::kEntryElsewhere},
      {[](Evidence& e) { e.entryIconFolder = "C:\\Windows"; }, Refusal::kEntryElsewhere},
      {[](Evidence& e) { e.entryUninstallFolder = "D:\\Games"; }, Refusal::kEntryElsewhere},
      {[](Evidence& e) { e.entryIconFolder = ""; }, Refusal::kEntryElsewhere},
  };
  for (const Case& c : cases) {
    Evidence e = Proved();
    c.spoil(e);
    EXPECT_EQ(Judge(e, folder), c.expected);
  }
  // An entry that is gone does not keep the files; letter case does not count.
  Evidence gone = Proved();
  gone.entryPresent = false;
  gone.entryIconFolder = gone.entryUninstallFolder = "";
  // When the entry is absent, its empty folders do not count as being elsewhere.
  EXPECT_EQ(Judge(gone, folder), Refusal::kProved);
  Evidence cased = Proved();
  // Lower case, forward slashes and a trailing backslash still match D:\Games\QXSimulator.
  cased.entryIconFolder = "d:/games/qxsimulator\\";
  EXPECT_EQ(Judge(cased, folder), Refusal::kProved);
}

TEST(UninstallTexts, NameWhatStaysAndCapTheList) {
  EXPECT_EQ(ConfirmText(L"岚舟模拟器"), L"确定要卸载岚舟模拟器吗?");
  EXPECT_EQ(Caption(L"岚舟模拟器"), L"岚舟模拟器 卸载");
  EXPECT_EQ(DoneText(L"岚舟模拟器", L"D:\\Games\\QXSimulator", {}), L"岚舟模拟器已从您的计算机中卸载。");
  const std::wstring kept = DoneText(L"岚舟模拟器", L"D:\\Games\\QXSimulator", {L"saves", L"bin\\mod.dll"});
  EXPECT_NE(kept.find(L"D:\\Games\\QXSimulator"), std::wstring::npos);
  EXPECT_NE(kept.find(L"    saves\n    bin\\mod.dll\n"), std::wstring::npos);
  std::vector<std::wstring> many(40, L"x");
  const std::wstring lines = NameLines(many, 15);
  // Forty names capped at 15 give 16 line breaks: fifteen listed names and one more line, which
  // must carry the total 共40项.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), L'\n'), 16);
  EXPECT_NE(lines.find(L"共40项"), std::wstring::npos);
  EXPECT_NE(RefusalText(Refusal::kEntryElsewhere, L"岚舟模拟器", L"D:\\Q", L"C:\\").find(L"C:\\"), std::wstring::npos);
  // kProved has no refusal text, so the result is empty.
  EXPECT_EQ(RefusalText(Refusal::kProved, L"n", L"f", L""), L"");
  // What could not go is named, the folder itself by its path.
  const std::wstring left = LeftOverText(L"岚舟模拟器", L"D:\\Q", {L"docs", L""});
  // An empty leftover name stands for the install folder itself, which is listed by its full path.
  EXPECT_NE(left.find(L"    docs\n    D:\\Q\n"), std::wstring::npos) << left;
}

// Only the names the reinstall gives its own folders: a user's folder that
// merely looks alike stays.
TEST(UninstallSetupLeftovers, OnlyTheReinstallsOwnFolderNames) {
  // Accepted: rollback alone or with a suffix from 1 to 999, and displaced with no suffix, letter
  // case ignored.
  for (const wchar_t* name : {L"~qxsetup-rollback", L"~QXSetup-Rollback", L"~qxsetup-rollback-2",
                              L"~qxsetup-rollback-999", L"~qxsetup-displaced"})
    EXPECT_TRUE(IsSetupWorkFolderName(name)) << name;
  for (const wchar_t* name :
       {L"", L"~qxsetup-", L"~qxsetup-mine", L"~qxsetup-rollback-", L"~qxsetup-rollback-0", L"~qxsetup-rollback-1000",
        L"~qxsetup-rollback-2x", L"qxsetup-rollback", L"~qxsetup-displaced-2", L"~qxsetup-rollback\\..", L"saves"})
    EXPECT_FALSE(IsSetupWorkFolderName(name)) << name;
}

TEST(UninstallReportSettings, OnlyTheInstallersOwnFileForThisFolderGoes) {
  const std::string folder = "C:\\Program Files\\QXSimulator";
  EXPECT_TRUE(ReportSettingsAreTheInstallers(
      "[CONFIG]\r\ninstallPath=C:\\Program Files\\QXSimulator\r\nVersion=0.2.0.1760\r\n", folder));
  // Section, key and path compare without letter case, and blanks around the equals sign are
  // allowed.
  EXPECT_TRUE(ReportSettingsAreTheInstallers("[config]\ninstallpath = c:\\program files\\qxsimulator\n", folder));
  EXPECT_FALSE(ReportSettingsAreTheInstallers("", folder));
  EXPECT_FALSE(ReportSettingsAreTheInstallers("[CONFIG]\r\nVersion=1\r\n", folder));
  EXPECT_FALSE(ReportSettingsAreTheInstallers("[CONFIG]\r\ninstallPath=D:\\QXSimulator\r\n", folder));
  // An extra key such as userId, a second section, or a line before the [CONFIG] header each makes
  // the file not the installer's.
  EXPECT_FALSE(ReportSettingsAreTheInstallers("[CONFIG]\r\ninstallPath=C:\\Program Files\\QXSimulator\r\nuserId=42\r\n",
                                              folder));
  EXPECT_FALSE(ReportSettingsAreTheInstallers(
      "[CONFIG]\r\ninstallPath=C:\\Program Files\\QXSimulator\r\n[USER]\r\nname=x\r\n", folder));
  EXPECT_FALSE(ReportSettingsAreTheInstallers("orphan=1\r\n[CONFIG]\r\ninstallPath=" + folder + "\r\n", folder));
}
