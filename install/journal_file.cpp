#include "install/journal_file.h"

#include <windows.h>
#include <shlobj.h>

#include "core/path.h"
#include "win/text_convert.h"
#include "win/whole_file.h"

namespace qx::install {
namespace {

std::wstring JournalFolder() {
  wchar_t common[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, TRUE)) return {};
  return JoinPath(std::wstring(common), L"QXSimulator");
}

// A journal holds the saved shortcuts and the user's file names: a few MiB
// at most; anything larger was not written by us.
constexpr size_t kLimit = 64u << 20;

}  // namespace

std::wstring JournalPath() {
  const std::wstring folder = JournalFolder();
  return folder.empty() ? folder : JoinPath(folder, L"setup-journal");
}

bool WriteJournal(const Journal& journal) {
  const std::wstring path = JournalPath();
  if (path.empty()) return false;
  ::CreateDirectoryW(JournalFolder().c_str(), nullptr);
  return win::ReplaceWholeFile(path, RenderJournal(journal));
}

std::optional<Journal> ReadJournal() {
  const std::wstring path = JournalPath();
  if (path.empty()) return std::nullopt;
  ::DeleteFileW((path + L".new").c_str());  // a replacement that never took place
  const std::optional<std::string> text = win::ReadWholeFile(path, kLimit);
  if (!text) {
    // A run killed between making the folder and its first write.
    ::RemoveDirectoryW(JournalFolder().c_str());
    return std::nullopt;
  }
  std::optional<Journal> journal = ParseJournal(*text);
  if (!journal) RemoveJournal();
  return journal;
}

void RemoveJournal() {
  const std::wstring path = JournalPath();
  if (path.empty()) return;
  ::DeleteFileW((path + L".new").c_str());
  ::DeleteFileW(path.c_str());
  ::RemoveDirectoryW(JournalFolder().c_str());  // only when nothing else of ours is there
}

}  // namespace qx::install
