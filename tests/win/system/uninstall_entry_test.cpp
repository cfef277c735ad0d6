// The uninstall entry written to and read back from the registry, and the
// earlier install's folder derived from it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/ini_info.h"
#include "system/previous_install.h"
#include "system/uninstall_entry.h"
#include "system_support.h"

namespace qx {
namespace {

// Every key name in this file is appended to this root under HKEY_LOCAL_MACHINE.
const std::string kRoot = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct Value {
  bool found = false;
  DWORD type = 0;
  std::string bytes;
  // Returns 0xBAD when the data is not exactly four bytes, a value none of the expected numbers
  // below equals, so a mistyped value fails visibly.
  DWORD dword() const { return bytes.size() == 4 ? *reinterpret_cast<const DWORD*>(bytes.data()) : 0xBADu; }
};

// With view 0 the process's own registry view is read; KEY_WOW64_32KEY or KEY_WOW64_64KEY selects
// one.
Value Read(const std::string& keyName, const char* name, REGSAM view = 0) {
  Value value;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kRoot + keyName).c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return value;
  char data[1024] = {};
  DWORD size = sizeof data;
  value.found =
      ::RegQueryValueExA(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
  // size now holds the byte count returned, so string values keep their terminating NUL, which is
  // why expectations end in \0. Values over 1024 bytes fail the query and leave found false.
  value.bytes.assign(data, size);
  ::RegCloseKey(key);
  return value;
}

bool KeyExists(const std::string& keyName, REGSAM view) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kRoot + keyName).c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(key);
  return true;
}

// Creates the key if needed and stores the exact bytes and type given, so a test can plant
// malformed or oddly typed DisplayIcon values. On failure ASSERT_EQ returns from this function
// only.
void WriteIcon(const std::string& keyName, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, (kRoot + keyName).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
            ERROR_SUCCESS);
  ::RegSetValueExA(key, "DisplayIcon", 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
  ::RegCloseKey(key);
}

// True only for a 32-bit process on 64-bit Windows, the one case with a separate 64-bit view to
// check.
bool IsWow64() {
  BOOL wow64 = FALSE;
  ::IsWow64Process(::GetCurrentProcess(), &wow64);
  return wow64;
}

TEST(UninstallEntry, SectionBecomesTheEntryAndLeadsBackToTheFolder) {
  WriteIcon("QXEntryTest", REG_SZ, std::string("old\0", 4));
  HKEY key = nullptr;
  ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kRoot + "QXEntryTest").c_str(), 0, KEY_SET_VALUE, &key);
  ::RegSetValueExA(key, "Leftover", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  ::RegCloseKey(key);

  // Tabs around "=" and the trailing tab after NoModify's 1 must still parse. DisplayName is given
  // twice and the expectations need the later GBK value; RegeditKeyName names the key and must not
  // become a value.
  test::LoadSettingsText(std::string("[TAMSOR_INFO]\r\nRegeditKeyName\t=\tQXEntryTest\r\n") +
                         "DisplayIcon\t=\tQXSimulator.exe\r\nDisplayName\t=\tfirst\r\n"
                         "MyVersion\t=\t1760\r\nNoModify = 1\t\r\nDisplayVersion = 0.2.0.1760\r\n"
                         "UninstallString = uninstall.exe\r\nEstimatedSize = 2048\r\nComments = hello\r\n"
                         "DisplayName = " +
                         test::kDisplayNameGbk + "\r\n");
  std::string shortcutName = "unset";
  RegisterUninstallEntry("D:\\Apps\\QXSimulator", "QXEntryTest", shortcutName);
  EXPECT_EQ(shortcutName, test::kDisplayNameGbk);

  const Value icon = Read("QXEntryTest", "DisplayIcon");
  EXPECT_EQ(icon.type, static_cast<DWORD>(REG_SZ));
  // The install folder joined with the settings' DisplayIcon: 35 characters plus the NUL make 36
  // bytes.
  EXPECT_EQ(icon.bytes, std::string("D:\\Apps\\QXSimulator\\QXSimulator.exe\0", 36));
  EXPECT_EQ(Read("QXEntryTest", "UninstallString").bytes,
            std::string("\"D:\\Apps\\QXSimulator\\uninstall.exe\"\0", 36));
  EXPECT_EQ(Read("QXEntryTest", "DisplayName").bytes, std::string(test::kDisplayNameGbk) + '\0');
  EXPECT_EQ(Read("QXEntryTest", "DisplayVersion").bytes, std::string("0.2.0.1760\0", 11));
  EXPECT_EQ(Read("QXEntryTest", "Comments").type, static_cast<DWORD>(REG_SZ));
  // These three settings are numeric and must be stored as REG_DWORD, where Comments stays REG_SZ.
  for (const auto& [name, number] : {std::pair{"MyVersion", 1760u}, {"NoModify", 1u}, {"EstimatedSize", 2048u}}) {
    const Value v = Read("QXEntryTest", name);
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_DWORD)) << name;
    EXPECT_EQ(v.dword(), number) << name;
  }
  // What deployment tools read; the settings' own EstimatedSize stays theirs.
  EXPECT_EQ(Read("QXEntryTest", "InstallLocation").bytes, std::string("D:\\Apps\\QXSimulator\0", 20));
  EXPECT_EQ(Read("QXEntryTest", "QuietUninstallString").bytes,
            std::string("\"D:\\Apps\\QXSimulator\\uninstall.exe\" /S\0", 39));
  SYSTEMTIME today;
  ::GetLocalTime(&today);
  char date[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
  // InstallDate is today's local date as eight digits, year, month and day, with a NUL.
  EXPECT_EQ(Read("QXEntryTest", "InstallDate").bytes, std::string(date) + '\0');
  EXPECT_FALSE(Read("QXEntryTest", "RegeditKeyName").found);
  EXPECT_TRUE(Read("QXEntryTest", "Leftover").found);  // an earlier value stays

  // The entry is in the writing program's own view: the 32-bit installer's in
  // the 32-bit view, where it also looks. (A 64-bit test build writes the other.)
  constexpr REGSAM kOwnView = sizeof(void*) == 4 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  EXPECT_TRUE(KeyExists("QXEntryTest", kOwnView));
  if (IsWow64()) {
    EXPECT_FALSE(KeyExists("QXEntryTest", KEY_WOW64_64KEY));
  }

  std::string previous;
  // Reads back the DisplayIcon just written and takes the folder that holds it.
  FindPreviousInstall("QXEntryTest", previous);
  EXPECT_EQ(previous, "D:\\Apps\\QXSimulator");
  CIniInfoManager::Instance().Clear();
}

std::wstring ReadWide(const std::string& keyName, const wchar_t* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kRoot + keyName).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"-";
  wchar_t data[512] = {};
  // One wchar_t is held back from the zeroed buffer, so a value stored without a terminator still
  // ends in NUL.
  DWORD size = sizeof data - sizeof(wchar_t);
  const LONG result = ::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
  ::RegCloseKey(key);
  // Both a missing key and a missing value give "-", which no expected text equals.
  return result == ERROR_SUCCESS ? data : L"-";
}

// The settings are GBK whatever the system's code page; the list of programs
// reads the entry as UTF-16 and must show the Chinese texts (this also runs
// under a locale whose code page is not 936, see the CMake file).
TEST(UninstallEntry, ChineseTextsOnAnyCodePage) {
  if (std::getenv("QX_EXPECT_NOT_936")) {
    EXPECT_NE(::GetACP(), 936u);
  }
  // Each GBK setting must come back through the UTF-16 interface as the wide text expected below,
  // whatever the ANSI code page.
  test::LoadSettingsText(std::string("[TAMSOR_INFO]\r\nRegeditKeyName = QXEntryCp\r\nDisplayName = ") +
                         test::kDisplayNameGbk + "\r\nPublisher = \xC7\xE0\xD3\xEC\r\n" +
                         "DisplayIcon = \xE1\xB0\xD6\xDB.exe\r\nUninstallString = uninstall.exe\r\n");
  std::string shortcutName;
  RegisterUninstallEntry("C:\\Games\\QX", "QXEntryCp", shortcutName);
  EXPECT_EQ(shortcutName, test::kDisplayNameGbk);  // the shortcuts' name stays the settings' bytes
  EXPECT_EQ(ReadWide("QXEntryCp", L"DisplayName"), test::kDisplayNameWide);
  EXPECT_EQ(ReadWide("QXEntryCp", L"Publisher"), L"\u9752\u5C7F");
  EXPECT_EQ(ReadWide("QXEntryCp", L"DisplayIcon"), L"C:\\Games\\QX\\\u5C9A\u821F.exe");
  EXPECT_EQ(ReadWide("QXEntryCp", L"UninstallString"), L"\"C:\\Games\\QX\\uninstall.exe\"");
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kRoot + "QXEntryCp").c_str());
  CIniInfoManager::Instance().Clear();
}

TEST(UninstallEntry, EmptyKeyNameWritesNothingIntoTheSharedKey) {
  test::LoadSettingsText("[TAMSOR_INFO]\r\nDisplayName = QXOrphanName\r\nDisplayIcon = QXSimulator.exe\r\n");
  std::string shortcutName = "unset";
  RegisterUninstallEntry("C:\\Apps\\QXSimulator", "", shortcutName);
  // With an empty name the path is the Uninstall key itself, so these reads check that no value
  // landed in the key every program's entry lives under.
  EXPECT_FALSE(Read("", "DisplayName").found);
  EXPECT_FALSE(Read("", "DisplayIcon").found);
  EXPECT_EQ(shortcutName, "unset");
  CIniInfoManager::Instance().Clear();
}

TEST(PreviousInstall, OnlyAFolderThatMayBeRemovedCounts) {
  char windows[MAX_PATH] = {};
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  // Each icon must be refused, leaving previous untouched: a file at a drive root, a bare name, a
  // relative path, one in the Windows folder, one directly in Program Files, and an empty value.
  for (const std::string& icon : {std::string("D:\\QXSimulator.exe"), std::string("QXSimulator.exe"),
                                  std::string("..\\QXSimulator.exe"), std::string(windows) + "\\QXSimulator.exe",
                                  std::string("C:\\Program Files\\QXSimulator.exe"), std::string("")}) {
    WriteIcon("QXFindTest", REG_SZ, icon + '\0');
    std::string previous = "as it was";
    FindPreviousInstall("QXFindTest", previous);
    EXPECT_EQ(previous, "as it was") << icon;
  }
  // An ordinary folder is accepted: 27 characters plus the NUL make 28 bytes, and the folder
  // C:\Games\QX is what is left.
  WriteIcon("QXFindTest", REG_SZ, std::string("C:\\Games\\QX\\QXSimulator.exe\0", 28));
  std::string previous;
  FindPreviousInstall("QXFindTest", previous);
  EXPECT_EQ(previous, "C:\\Games\\QX");
}

TEST(PreviousInstall, UnreadableValuesAreIgnored) {
  const DWORD number = 5;
  struct Case {
    DWORD type;
    std::string bytes;
  };
  // Binary data, a number, and a string of over 2000 characters, well beyond MAX_PATH, must each
  // leave previous empty.
  for (const Case& c : {Case{REG_BINARY, std::string("C:\\Games\\QX\\a.exe\0", 18)},
                        Case{REG_DWORD, std::string(reinterpret_cast<const char*>(&number), 4)},
                        Case{REG_SZ, std::string(2000, 'x') + "\\a.exe"}}) {
    WriteIcon("QXFindTest2", c.type, c.bytes);
    std::string previous;
    FindPreviousInstall("QXFindTest2", previous);
    EXPECT_EQ(previous, "") << c.type;
  }
  // REG_EXPAND_SZ is still read as a path.
  WriteIcon("QXFindTest2", REG_EXPAND_SZ, std::string("C:\\Games\\QX\\QXSimulator.exe\0", 28));
  std::string previous;
  FindPreviousInstall("QXFindTest2", previous);
  EXPECT_EQ(previous, "C:\\Games\\QX");

  previous = "as it was";
  // With no such key the output keeps the text it had before.
  FindPreviousInstall("QXNoSuchKey", previous);
  EXPECT_EQ(previous, "as it was");
}

}  // namespace
}  // namespace qx
