/*
 * Holds the uninstaller's pure rules, with no file or system access of their own. It parses and
 * builds the worker's command line, with the two sides kept in step, and turns the gathered
 * evidence into a single Refusal. It also builds every message shown to the user. Finally it
 * recognizes the reinstall's work-folder names and decides whether the report program's settings
 * file holds only what the installer wrote.
 */
#include "uninstall/uninstall_rules.h"

#include <cwctype>

#include "core/path.h"
#include "core/text.h"
#include "install/install_rules.h"

namespace qx::uninstall {
namespace {

// Compares case-insensitively one character at a time with towlower. Lengths are checked first, so
// a prefix never matches.
bool Is(std::wstring_view word, std::wstring_view wanted) {
  if (word.size() != wanted.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::towlower(static_cast<wint_t>(word[i])) != std::towlower(static_cast<wint_t>(wanted[i]))) return false;
  return true;
}

// Accepts 1 to 19 decimal digits only, and 19 nines still fit in 64 bits, so the value cannot
// overflow. Zero, signs and empty text are refused: "42" gives 42, while "0" and "+5" give false.
bool ParseNumber(std::wstring_view text, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + static_cast<uint64_t>(c - L'0');
  }
  return value != 0;
}

// Refuses separators, drive colons, "." and "..", so the name cannot point outside the folder it
// is joined to.
bool IsPlainFileName(std::wstring_view name) {
  return !name.empty() && name.find_first_of(L"\\/:") == std::wstring_view::npos && name != L"." && name != L"..";
}

std::wstring Quoted(std::wstring_view text) { return L"\"" + std::wstring(text) + L"\""; }

}  // namespace

constexpr wchar_t kWorkerSwitch[] = L"/qx-worker";

// "/S" sets silent wherever it appears. The worker switch takes the next four words, but only when
// all of them pass the checks. They are checked in a temporary first, so a bad group leaves args
// untouched, and the loop then reads those words as ordinary words. A later valid group replaces
// an earlier one.
Arguments ParseArguments(const std::vector<std::wstring>& words) {
  Arguments args;
  for (size_t i = 0; i < words.size(); ++i) {
    if (Is(words[i], L"/S")) {
      args.silent = true;
    } else if (Is(words[i], kWorkerSwitch) && i + 4 < words.size()) {
      Arguments worker;
      worker.folder = words[i + 1];
      worker.originalProgram = words[i + 2];
      if (!IsPlainFileName(worker.originalProgram) || worker.folder.empty() ||
          !ParseNumber(words[i + 3], worker.originalProcess) || !ParseNumber(words[i + 4], worker.resultPipe))
        continue;
      args.worker = true;
      args.folder = worker.folder;
      args.originalProgram = worker.originalProgram;
      args.originalProcess = worker.originalProcess;
      args.resultPipe = worker.resultPipe;
      i += 4;
    }
  }
  return args;
}

std::wstring WorkerCommandLine(std::wstring_view copy, const Arguments& worker) {
  // A folder may end in "\", which would escape the closing quote.
  std::wstring folder = worker.folder;
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  std::wstring line = Quoted(copy) + L" " + kWorkerSwitch + L" " + Quoted(folder) + L" " +
                      Quoted(worker.originalProgram) + L" " + std::to_wstring(worker.originalProcess) + L" " +
                      std::to_wstring(worker.resultPipe);
  if (worker.silent) line += L" /S";
  return line;
}

// The checks run in a fixed order and the first failing one decides the refusal. An absent entry
// passes. A present entry must name this folder in both its icon and its uninstall string.
Refusal Judge(const Evidence& e, std::string_view folder) {
  if (!e.folderAllowed) return Refusal::kUnsafeFolder;
  if (e.folderIsLink) return Refusal::kFolderIsLink;
  if (!e.recordLoaded) return Refusal::kNoRecord;
  if (!e.mainProgramPresent || !e.mainProgramListed) return Refusal::kNoMainProgram;
  if (!e.keyNameValid) return Refusal::kBadKeyName;
  if (e.entryPresent && (!SameFolder(e.entryIconFolder, folder) || !SameFolder(e.entryUninstallFolder, folder)))
    return Refusal::kEntryElsewhere;
  return Refusal::kProved;
}

std::wstring Caption(std::wstring_view displayName) { return std::wstring(displayName) + L" 卸载"; }

std::wstring ConfirmText(std::wstring_view displayName) { return L"确定要卸载" + std::wstring(displayName) + L"吗?"; }

// Returns empty text for kProved. Every other refusal gets the same frame, holding the folder and
// the case's reason.
std::wstring RefusalText(Refusal refusal, std::wstring_view displayName, std::wstring_view folder,
                         std::wstring_view entryFolder) {
  std::wstring why;
  switch (refusal) {
    case Refusal::kProved:
      return {};
    case Refusal::kUnsafeFolder:
      why = L"它是磁盘根目录、系统文件夹或用户的个人文件夹，或位于 Windows 文件夹中。";
      break;
    case Refusal::kFolderIsLink:
      why = L"它是指向其他位置的链接。";
      break;
    case Refusal::kNoRecord:
      why = L"其中没有完整的安装记录(uninstall.lst、uninstall.ini)。";
      break;
    case Refusal::kNoMainProgram:
      why = L"其中没有" + std::wstring(displayName) + L"的主程序。";
      break;
    case Refusal::kBadKeyName:
      why = L"安装记录中的注册表项名称无效。";
      break;
    case Refusal::kEntryElsewhere:
      why = L"系统中的卸载信息指向另一个文件夹:\n" + std::wstring(entryFolder);
      break;
  }
  return L"无法确认以下文件夹是" + std::wstring(displayName) + L"的安装文件夹:\n" + std::wstring(folder) + L"\n\n" +
         why + L"\n\n为避免误删您的文件，卸载已取消，没有删除任何内容。";
}

// Lists at most `limit` names, indented, one per line. When there are more, one line gives the
// total: 5 names with a limit of 3 give three lines plus a total of 5.
std::wstring NameLines(const std::vector<std::wstring>& names, size_t limit) {
  std::wstring text;
  for (size_t i = 0; i < names.size() && i < limit; ++i) text += L"    " + names[i] + L"\n";
  if (names.size() > limit) text += L"    ……等共" + std::to_wstring(names.size()) + L"项\n";
  return text;
}

// The kept names are added only when there are any.
std::wstring DoneText(std::wstring_view displayName, std::wstring_view folder, const std::vector<std::wstring>& kept) {
  std::wstring text = std::wstring(displayName) + L"已从您的计算机中卸载。";
  if (!kept.empty())
    text += L"\n\n以下内容不是安装时放入的，已为您保留在\n" + std::wstring(folder) + L" 中:\n" + NameLines(kept, 15);
  return text;
}

std::wstring IncompleteText(std::wstring_view displayName, const std::vector<std::wstring>& held) {
  return L"以下文件正在使用，无法删除:\n" + NameLines(held, 15) + L"\n请关闭相关程序后重新卸载" +
         std::wstring(displayName) + L"。卸载信息已保留。";
}

std::wstring FailedText(std::wstring_view displayName) {
  return L"无法启动卸载(临时文件夹不可写?)。" + std::wstring(displayName) + L"未做任何更改。";
}

std::wstring LeftOverText(std::wstring_view displayName, std::wstring_view folder,
                          const std::vector<std::wstring>& left) {
  std::vector<std::wstring> names;
  // An empty name stands for the install folder itself, which is shown by its path.
  for (const std::wstring& name : left) names.push_back(name.empty() ? std::wstring(folder) : name);
  return std::wstring(displayName) + L"已卸载，但以下内容正在使用，无法删除:\n" + NameLines(names, 15) + L"\n位于 " +
         std::wstring(folder) + L"\n请关闭相关程序后手动删除。";
}

// Matches the plain rollback or displaced name in any case, or the rollback name followed by "-"
// and a number.
bool IsSetupWorkFolderName(std::wstring_view name) {
  if (Is(name, install::kRollbackFolderName) || Is(name, install::kDisplacedFolderName)) return true;
  // The reinstall numbers a fresh name when the plain one is taken (2 to 999).
  const std::wstring numbered = std::wstring(install::kRollbackFolderName) + L"-";
  // The length bounds allow one to three digits after the dash. ParseNumber then refuses zero, so
  // "-0" and "-1000" both fail.
  if (name.size() <= numbered.size() || name.size() > numbered.size() + 3 ||
      !Is(name.substr(0, numbered.size()), numbered))
    return false;
  uint64_t n = 0;
  return ParseNumber(name.substr(numbered.size()), n);
}

// True only when every non-blank line sits in a CONFIG section, every key is installPath or
// Version, and installPath names installFolder. A key before any section header, another section
// or another key gives false, and so does empty text.
bool ReportSettingsAreTheInstallers(std::string_view text, std::string_view installFolder) {
  std::string section;
  bool namesThisFolder = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    // Drops the carriage return of CRLF line ends before trimming again.
    if (!line.empty() && line.back() == '\r') line = TrimBlanks(line.substr(0, line.size() - 1));
    if (line.empty()) continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // The section name is what lies between "[" and "]", or the rest of the line when no "]"
      // follows.
      section = std::string(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      if (!EqualsIgnoreAsciiCase(section, "CONFIG")) return false;
      continue;
    }
    if (!EqualsIgnoreAsciiCase(section, "CONFIG")) return false;
    const KeyValue entry = SplitEntry(line);
    // A later installPath line overrides an earlier one.
    if (EqualsIgnoreAsciiCase(entry.key, "installPath"))
      namesThisFolder = SameFolder(entry.value, installFolder);
    else if (!EqualsIgnoreAsciiCase(entry.key, "Version"))
      return false;
  }
  return namesThisFolder;
}

}  // namespace qx::uninstall
