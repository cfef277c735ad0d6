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
  EXPECT_FALSE(ParseJournal(sealed("qx-install-journal 2\n" + body.substr(body.find('\n') + 1))));
  EXPECT_FALSE(ParseJournal(sealed(body.substr(0, body.find("install ")))));  // no install folder
}

}  // namespace
}  // namespace qx::install
