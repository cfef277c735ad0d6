#include "payload/update_manifest.h"

#include <gtest/gtest.h>

using namespace qx::payload;

namespace {

const std::string kA(64, 'a'), kB(64, 'b'), kC(64, 'c');

std::string ManifestOf(const std::vector<std::string>& lines) {
  std::string text = "qx-update 1\r\nproduct QXSimulator\r\nfrom 1.0\r\nto 2.0\r\n";
  for (const auto& line : lines) text += line + "\r\n";
  return text + "end " + std::to_string(lines.size()) + "\r\n";
}

}  // namespace

// Which files an update carries, keeps and removes, and that the manifest
// says so in a form that reads back whole.
TEST(UpdateManifest, CarriesWhatChangedKeepsTheRestAndNamesWhatWent) {
  const std::vector<VersionItem> earlier = {
      {true, "bin", 0, {}},
      {false, "bin/same.dll", 10, kA},
      {false, "bin/Grown.dll", 10, kA},   // the same digest, another size: changed
      {false, "bin/edited.dll", 10, kA},  // the same size, another digest: changed
      {false, "Docs/Readme.txt", 5, kB},  // letter case differs from the new path: the same file
      {true, "Docs", 0, {}},
      {true, "old", 0, {}},
      {false, "old/gone.txt", 1, kC},
      {false, "uninstall.lst", 3, kC},
      {false, "uninstall.ini", 3, kC},
  };
  const std::vector<VersionItem> later = {
      {true, "bin", 0, {}},
      {false, "bin/same.dll", 10, kA},
      {false, "bin/grown.dll", 11, kA},
      {false, "bin/edited.dll", 10, kB},
      {true, "docs", 0, {}},
      {false, "docs/readme.txt", 5, kB},
      {false, "bin/新的.dll", 0, kC},
      {false, "uninstall.lst", 3, kC},  // unchanged bytes, still the new record
      {false, "uninstall.ini", 4, kA},
  };
  const UpdateManifest m = PlanUpdate("QXSimulator", "1.0", "2.0", earlier, later);
  const std::vector<UpdateFile> files = {{"bin\\edited.dll", 10, kB, true},  {"bin\\grown.dll", 11, kA, true},
                                         {"bin\\same.dll", 10, kA, false},   {"bin\\新的.dll", 0, kC, true},
                                         {"docs\\readme.txt", 5, kB, false}, {"uninstall.ini", 4, kA, true},
                                         {"uninstall.lst", 3, kC, true}};
  EXPECT_EQ(m.files, files);
  EXPECT_EQ(m.removed, (std::vector<ListedItem>{{true, "old"}, {false, "old\\gone.txt"}}));
  EXPECT_EQ(CarriedPaths(m), (std::vector<std::string>{"bin\\edited.dll", "bin\\grown.dll", "bin\\新的.dll",
                                                       "uninstall.ini", "uninstall.lst"}));
  const auto parsed = ParseUpdateManifest(RenderUpdateManifest(m));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, m);
  // Nothing removed, nothing carried but the record: still a whole manifest.
  EXPECT_TRUE(ParseUpdateManifest(RenderUpdateManifest(PlanUpdate("k", "1", "2", {}, {}))));
}

// The installer decides from the manifest which files it moves aside and
// which it trusts in place: a damaged or edited one is refused whole.
TEST(UpdateManifest, RefusesWhatIsNotOneWholeManifest) {
  const std::string whole = ManifestOf({"C 3 " + kA + " bin\\a.dll", "K 0 " + kB + " b.txt", "R F old.txt", "R D old"});
  ASSERT_TRUE(ParseUpdateManifest(whole));
  for (size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_FALSE(ParseUpdateManifest(whole.substr(0, cut))) << "cut at " << cut;
  EXPECT_FALSE(ParseUpdateManifest(whole + "K 1 " + kA + " late.txt\r\n"));
  EXPECT_TRUE(ParseUpdateManifest("qx-update 1\nproduct k\nfrom 1\nto 2\nend 0\n"));
  for (const std::string& bad : std::vector<std::string>{
           // the header and its values
           "qx-update 2\r\nproduct k\r\nfrom 1\r\nto 2\r\nend 0\r\n",
           "qx-update 1\r\nfrom 1\r\nproduct k\r\nto 2\r\nend 0\r\n",
           "qx-update 1\r\nproduct \r\nfrom 1\r\nto 2\r\nend 0\r\n",
           "qx-update 1\r\nproduct k\r\nfrom 1\t\r\nto 2\r\nend 0\r\n",
           "qx-update 1\r\nproduct k\r\nfrom 1\r\nto \xC0\xAF\r\nend 0\r\n",
           // the lines and their count
           ManifestOf({"X 3 " + kA + " a"}), ManifestOf({"C 3 " + kA.substr(1) + " a"}),
           ManifestOf({"C 3 " + std::string(64, 'A') + " a"}), ManifestOf({"C -3 " + kA + " a"}),
           ManifestOf({"C 03 " + kA + " a"}), ManifestOf({"C 99999999999999999999 " + kA + " a"}),
           ManifestOf({"C 3 " + kA}), ManifestOf({"R X a"}), ManifestOf({"R F"}),
           "qx-update 1\r\nproduct k\r\nfrom 1\r\nto 2\r\nC 3 " + kA + " a\r\nend 2\r\n",
           // files after the removed items
           ManifestOf({"R F old", "C 3 " + kA + " a"}),
           // paths: outside the folder, or one file named twice
           ManifestOf({"C 3 " + kA + " ..\\a"}), ManifestOf({"K 3 " + kA + " C:\\a"}), ManifestOf({"R D a\\\\b"}),
           ManifestOf({"K 3 " + kA + " a:s"}), ManifestOf({"K 3 " + kA + " a", "C 3 " + kB + " A"}),
           ManifestOf({"K 3 " + kA + " a\\b", "R F A\\B"}), ManifestOf({"R F a", "R D a"})}) {
    EXPECT_FALSE(ParseUpdateManifest(bad)) << bad;
  }
}
