#include "install/install_journal.h"

#include <gtest/gtest.h>

#include "core/sha256.h"

namespace qx::install {
namespace {

Journal Sample() {
  Journal j;
  j.phase = JournalPhase::kUnpacking;
  j.installFolder = "D:\\Games\\QX Simulator";
  j.previousFolder = "C:\\Program Files\\QXSimulator";
  j.backupFolder = "C:\\Program Files\\QXSimulator\\~qxsetup-rollback";
  j.createdFolder = "D:\\Games";
  j.previousHadRecord = true;
  j.listedFolders = {"bin\\plugins", "bin"};
  j.entryKey = "QXSimulator";
  j.kept = {"saves", "saves\\slot 1.dat", "\xE6\x88\x91\xE7\x9A\x84.txt"};
  j.displaced = {"bin\\new tool.dll"};
  j.registration.entryExisted = true;
  j.registration.entryValues = {{std::string("D\0N\0", 4), 1, std::string("\x5C\x5C\0\0", 4)},
                                {std::string("M\0", 2), 4, std::string("\xE0\x06\0\0", 4)},
                                {"", 3, ""}};
  j.registration.files = {{"C:\\Users\\a\\Desktop\\x y.lnk", true, std::string("L\0\0\0\n\r", 6)},
                          {"C:\\Users\\a\\Desktop\\gone.lnk", false, ""}};
  j.registration.folders = {{"C:\\Start\\QXSimulator", true, {{"a.lnk", true, "1"}, {"sub\\b c.lnk", true, ""}}},
                            {"C:\\Pinned", false, {}}};
  return j;
}

TEST(InstallJournal, EveryPhaseAndEveryFieldComesBack) {
  for (JournalPhase phase :
       {JournalPhase::kMoving, JournalPhase::kUnpacking, JournalPhase::kRestoring, JournalPhase::kCommitted}) {
    Journal j = Sample();
    j.phase = phase;
    const auto back = ParseJournal(RenderJournal(j));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, j);
  }
  Journal used = Sample();  // the prerequisite's setup in the install folder
  used.phase = JournalPhase::kCommitted;
  used.usedUp = {"VMware14.exe", "Vmware.bat"};
  const std::string text = RenderJournal(used);
  EXPECT_EQ(text.substr(0, text.find('\n')), "qx-install-journal 2");
  EXPECT_EQ(ParseJournal(text), used);
  Journal first;  // a first install: nothing before it
  first.installFolder = "C:\\QX";
  const auto back = ParseJournal(RenderJournal(first));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, first);
}

TEST(InstallJournal, OnlyTheNextStartsPhaseDecides) {
  EXPECT_EQ(RecoveryFor(JournalPhase::kMoving), Recovery::kRollBack);
  EXPECT_EQ(RecoveryFor(JournalPhase::kUnpacking), Recovery::kRollBack);
  EXPECT_EQ(RecoveryFor(JournalPhase::kRestoring), Recovery::kRollBack);
  EXPECT_EQ(RecoveryFor(JournalPhase::kCommitted), Recovery::kFinishCommit);
}

// A write cut anywhere, or any byte changed, is no journal at all: the run
// that wrote it changes nothing before its journal is whole on disk.
TEST(InstallJournal, ACutOrAlteredWriteIsRefused) {
  const std::string text = RenderJournal(Sample());
  for (size_t n = 0; n < text.size(); ++n) EXPECT_FALSE(ParseJournal(text.substr(0, n))) << n;
  for (size_t i = 0; i < text.size(); ++i) {
    std::string altered = text;
    altered[i] = static_cast<char>(altered[i] ^ 0x01);
    EXPECT_FALSE(ParseJournal(altered)) << i;
  }
  EXPECT_FALSE(ParseJournal(text + "kept x\n"));
}

// Whole and sealed, but not a journal this program wrote.
TEST(InstallJournal, ALineOfTheWrongShapeIsRefused) {
  Journal j;
  j.installFolder = "C:\\QX";
  const std::string text = RenderJournal(j);
  const std::string body = text.substr(0, text.rfind("checksum "));
  const auto sealed = [](const std::string& b) {
    const Sha256Digest digest = Sha256Of(b);
    return b + "checksum " + HexOf(digest.data(), digest.size()) + "\n";
  };
  ASSERT_TRUE(ParseJournal(sealed(body)));
  for (const char* bad : {"phase later\n", "record 2\n", "value zz 1 00\n", "value 00 x 00\n", "file 1 0g x\n",
                          "folder-file 00 x\n", "other thing\n"})
    EXPECT_FALSE(ParseJournal(sealed(body + bad))) << bad;
  EXPECT_FALSE(ParseJournal(sealed("qx-install-journal 3\n" + body.substr(body.find('\n') + 1))));
  // A line of the second version in a journal of the first.
  EXPECT_FALSE(ParseJournal(sealed(body + "used VMware14.exe\n")));
  EXPECT_FALSE(ParseJournal(sealed(body.substr(0, body.find("install ")))));  // no install folder
}

// What earlier installers left on users' machines: read as they wrote it,
// and written back in their version while nothing of the second is used.
TEST(InstallJournal, AJournalOfTheFirstVersionStillReads) {
  const std::string body =
      "qx-install-journal 1\nphase committed\ninstall C:\\Program Files\\QXSimulator\n"
      "previous C:\\Program Files\\QXSimulator\nbackup C:\\Program Files\\QXSimulator\\~qxsetup-rollback\n"
      "created \nrecord 1\nlisted docs\nkey QXSimulator\nkept saves\nentry 1\nvalue 4400 1 4100\n";
  const Sha256Digest digest = Sha256Of(body);
  const std::string text = body + "checksum " + HexOf(digest.data(), digest.size()) + "\n";
  const auto journal = ParseJournal(text);
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->phase, JournalPhase::kCommitted);
  EXPECT_EQ(journal->backupFolder, "C:\\Program Files\\QXSimulator\\~qxsetup-rollback");
  EXPECT_TRUE(journal->usedUp.empty());
  EXPECT_EQ(RenderJournal(*journal), text);
}

}  // namespace
}  // namespace qx::install
