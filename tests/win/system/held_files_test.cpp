// Files of an install folder held by real processes, and the question about
// them answered through the box itself.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "install/earlier_install.h"
#include "system/held_files.h"
#include "system/held_files_prompt.h"
#include "system_support.h"
#include "temp_folder.h"
#include "win/text_convert.h"

namespace qx {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Keeps only the relative paths, in the order FindHeldFiles gave them, so ElementsAre checks both
// which files came back and their order.
std::vector<std::wstring> Paths(const std::vector<HeldFile>& held) {
  std::vector<std::wstring> paths;
  for (const HeldFile& file : held) paths.push_back(file.relativePath);
  return paths;
}

// Each test starts helper processes through Start, and the fixture keeps their handles so it can
// end all of them.
class FindHeldFilesTest : public ::testing::Test {
 protected:
  // Each process is terminated, then waited on for up to 5000 ms, and only then is its handle
  // closed.
  ~FindHeldFilesTest() override {
    for (HANDLE process : started_) {
      ::TerminateProcess(process, 0);
      ::WaitForSingleObject(process, 5000);
      ::CloseHandle(process);
    }
  }

  void Start(const std::string& program, const std::string& arguments = "") {
    // CreateProcessA may write into the command line, so it gets the string's modifiable buffer.
    // The program is quoted as the first word so that a path with spaces stays one argument.
    std::string command = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(::CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &info));
    ::CloseHandle(info.hThread);
    // The thread handle is not needed. The process handle stays open until the destructor.
    started_.push_back(info.hProcess);
  }

  // Holds `path` open for reading with the sharing given ("rw": no delete
  // sharing) until the test ends.
  void Hold(const std::string& path, const std::string& share) {
    // The holder creates this marker only once it has the file open. Polling 200 times at 50 ms
    // waits at most 10 s for it.
    const std::string ready = path + ".held";
    Start(test::HelperProgram("qx_holder.exe"), share + " \"" + path + "\" \"" + ready + "\"");
    for (int i = 0; i < 200 && !test::PathExists(ready); ++i) ::Sleep(50);
    // The deletion fails if the marker never appeared, and it also keeps the marker out of the
    // folder being searched.
    ASSERT_TRUE(::DeleteFileA(ready.c_str()));
  }

  std::vector<HANDLE> started_;
};

TEST_F(FindHeldFilesTest, FilesOpenWithoutDeleteSharingAndRunningPrograms) {
  test::TempFolder folder("held");
  test::MakeFolder(folder / "sub");
  test::MakeFolder(folder / "Long Folder Name");
  for (const char* name : {"viewed.txt", "shared.log", "readonly.dat", "sub\\lib.dll"})
    test::WriteFile(folder / name, "x");
  // This is checked again after the search, which must leave the read-only attribute set.
  ASSERT_TRUE(::SetFileAttributesA((folder / "readonly.dat").c_str(), FILE_ATTRIBUTE_READONLY));
  for (const char* name : {"Emu.exe", "Long Folder Name\\Emulator Main.exe"})
    ASSERT_TRUE(::CopyFileA(test::HelperProgram("qx_sleeper.exe").c_str(), (folder / name).c_str(), FALSE));
  Hold(folder / "viewed.txt", "rw");
  Hold(folder / "shared.log", "rwd");  // a rename goes through this one
  Start(folder / "Emu.exe");

  // The list mixes held and unheld files, a missing name, a folder and a running program. Only the
  // file opened without delete sharing and the running Emu.exe come back, in the list's order.
  const std::vector<HeldFile> held = FindHeldFiles(
      test::Wide(folder.Path()),
      {L"shared.log", L"viewed.txt", L"readonly.dat", L"missing.txt", L"sub", L"sub\\lib.dll", L"Emu.exe"});
  // ASSERT rather than EXPECT, since held[0] and held[1] are read below.
  ASSERT_THAT(Paths(held), ElementsAre(L"viewed.txt", L"Emu.exe"));
  // The system's list of holders, where it gives one, names the viewer.
  for (const std::wstring& holder : held[0].holders) EXPECT_EQ(holder, L"qx_holder.exe");
  EXPECT_THAT(held[1].holders, ElementsAre(L"Emu.exe"));
  EXPECT_NE(::GetFileAttributesA((folder / "readonly.dat").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

  // Other spellings of the folder: letter case, a trailing separator, short names.
  std::wstring upper = test::Wide(folder.Path()) + L"\\";
  ::CharUpperW(upper.data());
  // The folder is given upper-cased and with a trailing separator, and each result keeps the
  // spelling it was asked with.
  EXPECT_THAT(Paths(FindHeldFiles(upper, {L"VIEWED.TXT", L"emu.exe"})), ElementsAre(L"VIEWED.TXT", L"emu.exe"));
  char shortProgram[MAX_PATH] = {};
  ASSERT_NE(::GetShortPathNameA((folder / "Long Folder Name\\Emulator Main.exe").c_str(), shortProgram, MAX_PATH), 0u);
  // The program is started by its short path, and the folder is then given in short form too; the
  // file is still matched under its long name.
  Start(shortProgram);
  wchar_t shortFolder[MAX_PATH] = {};
  ASSERT_NE(::GetShortPathNameW(test::Wide(folder / "Long Folder Name").c_str(), shortFolder, MAX_PATH), 0u);
  EXPECT_THAT(Paths(FindHeldFiles(shortFolder, {L"Emulator Main.exe"})), ElementsAre(L"Emulator Main.exe"));
}

// The files asked about are those the reading of the earlier install found
// (one walk, which never enters a link): what a link names is not ours.
TEST_F(FindHeldFilesTest, NothingIsReachedThroughALink) {
  // The outside file is held, and asked about directly it is reported. So when it is absent below,
  // that comes from the walk and not from an unheld file.
  Hold("C:\\qxlinks\\outside\\precious.txt", "rw");
  ASSERT_THAT(Paths(FindHeldFiles(L"C:\\qxlinks\\outside", {L"precious.txt"})), ElementsAre(L"precious.txt"));
  // C:\qxlinks\install holds a junction to the outside folder; the read of the earlier install
  // must list no file behind it.
  const install::EarlierInstall earlier = install::ReadEarlierInstall("C:\\qxlinks\\install");
  ASSERT_FALSE(earlier.folder.empty());
  for (const std::wstring& file : earlier.files)
    EXPECT_EQ(file.find(L"precious"), std::wstring::npos) << qx::win::WideToUtf8(file);
  EXPECT_THAT(FindHeldFiles(earlier.folder, earlier.files), IsEmpty());
  EXPECT_TRUE(install::ReadEarlierInstall("C:\\qxlinks\\toplink").folder.empty());
}

TEST_F(FindHeldFilesTest, TwoThousandFiles) {
  test::TempFolder folder("many");
  std::vector<std::wstring> listed;
  // 40 folders of 50 files each make 2000 relative paths, and one of them is held.
  for (int part = 0; part < 40; ++part) {
    test::MakeFolder(folder / ("part" + std::to_string(part)));
    for (int i = 0; i < 50; ++i) {
      const std::string name = "part" + std::to_string(part) + "\\file" + std::to_string(i) + ".bin";
      test::WriteFile(folder / name, "x");
      listed.push_back(test::Wide(name));
    }
  }
  // "r" shares reading only, so neither writing nor deletion is shared.
  Hold(folder / "part27\\file13.bin", "r");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(Paths(FindHeldFiles(test::Wide(folder.Path()), listed)), ElementsAre(L"part27\\file13.bin"));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The time is printed for the log. The test fails only when the search takes 10 s or longer.
  std::printf("[ timing   ] %zu files looked at in %lld ms\n", listed.size(), static_cast<long long>(took.count()));
  EXPECT_LT(took.count(), 10000);
}

// What the box showed, read from another thread, which then answers it with
// a button's id as a click or VK_ESCAPE as a key.
struct Box {
  // Set only when the box's owner is the given window and that window is disabled while the box is
  // up, as a modal box leaves it.
  bool ownedByOwner = false;
  // True when the box has Retry and Cancel and neither OK nor Abort.
  bool retryAndCancelOnly = false;
  int defaultButton = 0;  // a default push button with the focus: what Enter presses
  std::wstring text;
};

// Polls up to 200 times at 50 ms for a visible dialog-class window with the installer's title. If
// none appears, the Box keeps its defaults and the caller's checks fail.
Box AnswerBox(HWND owner, WPARAM answer) {
  Box box;
  HWND window = nullptr;
  for (int i = 0; i < 200 && !(window && ::IsWindowVisible(window)); ++i, ::Sleep(50))
    window = ::FindWindowW(L"#32770", L"岚舟模拟器 安装");
  if (!window) return box;
  box.ownedByOwner = ::GetWindow(window, GW_OWNER) == owner && !::IsWindowEnabled(owner);
  box.retryAndCancelOnly = ::GetDlgItem(window, IDRETRY) && ::GetDlgItem(window, IDCANCEL) &&
                           !::GetDlgItem(window, IDOK) && !::GetDlgItem(window, IDABORT);
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  // The focus is read from the box's GUI thread. If that read fails, the box window itself stands
  // in.
  HWND focus = ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &gui) ? gui.hwndFocus : window;
  if ((::GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) box.defaultButton = ::GetDlgCtrlID(focus);
  wchar_t text[2048] = {};
  ::GetDlgItemTextW(window, 0xFFFF, text, 2048);
  box.text = text;
  // Escape goes to the focused control as a key press, the way a keyboard would send it. Other
  // answers go to the box as a command.
  if (answer == VK_ESCAPE)
    ::PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0);
  else  // ends the box even where it lacks the button
    ::PostMessageW(window, WM_COMMAND, answer, 0);
  return box;
}

TEST(HeldFilesQuestion, RetryGoesOnEscapeAndCancelStop) {
  HWND owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                 nullptr);
  ASSERT_TRUE(owner);
  // The watcher must start before AskAboutHeldFiles, because that call blocks until the box
  // closes. `box` is written on the watcher thread and read only after join.
  auto ask = [&](WPARAM answer, Box& box) {
    std::thread watcher([&] { box = AnswerBox(owner, answer); });
    // One file has a holder and one has none. The text checked below shows the holder in fullwidth
    // parentheses and shows nothing after the bare path.
    const bool retry = AskAboutHeldFiles(owner, {{L"Emu.exe", {L"Emu.exe"}}, {L"data\\save.db", {}}});
    watcher.join();
    return retry;
  };
  Box box;
  EXPECT_TRUE(ask(IDRETRY, box));
  EXPECT_TRUE(box.ownedByOwner);
  EXPECT_TRUE(box.retryAndCancelOnly);
  EXPECT_EQ(box.defaultButton, IDRETRY);
  EXPECT_THAT(box.text, HasSubstr(L"    Emu.exe（Emu.exe）\n    data\\save.db\n"));
  EXPECT_FALSE(ask(VK_ESCAPE, box));
  EXPECT_FALSE(ask(IDCANCEL, box));
  EXPECT_TRUE(box.retryAndCancelOnly);
  ::DestroyWindow(owner);
}

}  // namespace
}  // namespace qx
