/*
 * Tests plain path helpers: joining, trailing separators, parents, whether a path is absolute or a
 * drive root, and the checks that stop a target from being, holding or lying inside a protected
 * folder. Comparisons ignore case and accept "/" as a separator.
 */
#include "core/path.h"

#include <gtest/gtest.h>

#include "core/protected_folders.h"

namespace qx {
namespace {

TEST(PathJoin, ConcatenatesWithOneSeparator) {
  EXPECT_EQ(JoinPath("C:\\qxextract", "info.ini"), "C:\\qxextract\\info.ini");
  EXPECT_EQ(WithTrailingSeparator("C:\\a"), "C:\\a\\");
  EXPECT_EQ(WithTrailingSeparator("C:\\a\\"), "C:\\a\\");
  // On a drive root the separator is still dropped, which leaves the bare "D:".
  EXPECT_EQ(WithoutTrailingSeparator("D:\\"), "D:");
  EXPECT_EQ(ParentFolder("C:\\Program Files\\QXSimulator\\QXSimulator.exe"), "C:\\Program Files\\QXSimulator");
  // A name with no separator has an empty parent.
  EXPECT_EQ(ParentFolder("QXSimulator.exe"), "");
}

TEST(PathKinds, AbsoluteAndRootPaths) {
  EXPECT_TRUE(IsAbsolutePath("C:\\x"));
  EXPECT_TRUE(IsAbsolutePath("d:/x"));
  EXPECT_TRUE(IsAbsolutePath("\\\\server\\share\\x"));
  // "C:" counts as not absolute because it names the drive's current folder, yet the next line
  // accepts it as a drive root.
  for (const char* p : {"", "x", "C:x", "\\x", "..\\x", "C:"}) EXPECT_FALSE(IsAbsolutePath(p)) << p;
  for (const char* p : {"C:", "C:\\", "c:/", "\\\\srv\\share", "\\\\srv\\share\\"}) EXPECT_TRUE(IsDriveRoot(p)) << p;
  for (const char* p : {"C:\\x", "\\\\srv\\share\\x", "x"}) EXPECT_FALSE(IsDriveRoot(p)) << p;
}

TEST(ProtectedFolders, TargetThatIsOrContainsAProtectedFolderIsRefused) {
  const std::vector<std::string> system = {"C:\\windows", "C:\\Program Files", "C:\\users\\root\\Desktop"};
  EXPECT_TRUE(WouldRemoveProtectedFolder("C:\\Windows", system));
  EXPECT_TRUE(WouldRemoveProtectedFolder("c:/WINDOWS/", system));
  // A target that holds a protected folder is refused as well, not only the folder itself.
  EXPECT_TRUE(WouldRemoveProtectedFolder("C:\\users", system));  // holds the desktop
  EXPECT_FALSE(WouldRemoveProtectedFolder("C:\\Program Files\\QXSimulator", system));
  // Matching is by whole component, so a name that only begins the same way is not refused.
  EXPECT_FALSE(WouldRemoveProtectedFolder("C:\\Windows2", system));
  EXPECT_FALSE(WouldRemoveProtectedFolder("C:\\Program", system));
  // The empty entry in the list causes no refusal here.
  EXPECT_FALSE(WouldRemoveProtectedFolder("D:\\Games\\QXSimulator", {"", "C:\\Windows"}));
  // The Windows folder holds nothing of the product at any depth; a
  // neighbour whose name only begins alike is no part of it.
  const std::vector<std::string> windows = {"", "C:\\Windows"};
  EXPECT_TRUE(LiesInsideAnyFolder("c:/windows/System32/QX", windows));
  EXPECT_TRUE(LiesInsideAnyFolder("C:\\WINDOWS\\", windows));
  EXPECT_FALSE(LiesInsideAnyFolder("C:\\Windows2\\QX", windows));
  // A drive root holds the Windows folder but does not lie inside it.
  EXPECT_FALSE(LiesInsideAnyFolder("C:\\", windows));
}

}  // namespace
}  // namespace qx
