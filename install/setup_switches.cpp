/*
 * Scans the installer's argument text from left to right, skipping blanks and reading one word at
 * a time, and matches each word against the known switches in any ASCII letter case. A /D= at the
 * start of what is left takes all the rest of the text. Only the first unrecognized word is kept
 * as the mistake. SetupUsageText builds the help text, ending with a row per exit code.
 */
#include "install/setup_switches.h"

#include "install/exit_codes.h"

namespace qx::install {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Upper-cases only a to z, so each switch name it is compared against must be written in upper
// case.
wchar_t FoldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool StartsWithSwitch(std::wstring_view word, std::wstring_view name) {
  if (word.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (FoldAscii(word[i]) != name[i]) return false;
  return true;
}

bool IsSwitch(std::wstring_view word, std::wstring_view name) {
  return word.size() == name.size() && StartsWithSwitch(word, name);
}

std::wstring_view TrimBlanks(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::wstring_view WithoutEnclosingQuotes(std::wstring_view text) {
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') return text.substr(1, text.size() - 2);
  return text;
}

// One word from the start of `rest` (blanks already skipped); `rest` moves past it.
std::wstring NextWord(std::wstring_view& rest) {
  std::wstring word;
  bool quoted = false;
  size_t i = 0;
  for (; i < rest.size(); ++i) {
    const wchar_t c = rest[i];
    if (c == L'"') {
      quoted = !quoted;
    } else if (!quoted && IsBlank(c)) {
      break;
    } else {
      word += c;
    }
  }
  rest.remove_prefix(i);
  return word;
}

constexpr std::wstring_view kFolderSwitch = L"/D=";
constexpr std::wstring_view kLogSwitch = L"/LOG=";

}  // namespace

SetupSwitches ParseSetupSwitches(std::wstring_view arguments) {
  SetupSwitches switches;
  std::wstring_view rest = arguments;
  for (;;) {
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) break;
    // Checked on the raw text before words are split, so /D=C:\a b keeps its blank. Surrounding
    // blanks and one pair of enclosing quotes are trimmed, and a bare /D= leaves the folder empty
    // and is reported as the mistake unless an earlier word already was.
    if (StartsWithSwitch(rest, kFolderSwitch)) {
      switches.folder = std::wstring(WithoutEnclosingQuotes(TrimBlanks(rest.substr(kFolderSwitch.size()))));
      if (switches.folder.empty() && switches.mistake.empty()) switches.mistake = L"/D=";
      break;
    }
    const std::wstring word = NextWord(rest);
    if (IsSwitch(word, L"/S")) {
      switches.unattended = true;
    } else if (IsSwitch(word, L"/?")) {
      switches.usage = true;
    } else if (IsSwitch(word, L"/NODESKTOP")) {
      switches.noDesktop = true;
    } else if (IsSwitch(word, L"/NOPIN")) {
      switches.noPin = true;
    } else if (IsSwitch(word, L"/NOAUTOSTART")) {
      switches.noAutoStart = true;
    } else if (StartsWithSwitch(word, kLogSwitch) && word.size() > kLogSwitch.size()) {
      switches.logFile = word.substr(kLogSwitch.size());
    } else if (StartsWithSwitch(word, kFolderSwitch) && word.size() > kFolderSwitch.size()) {
      // The whole switch in quotes: "/D=C:\a b".
      switches.folder = word.substr(kFolderSwitch.size());
    } else if (switches.mistake.empty()) {
      switches.mistake = word.empty() ? std::wstring(L"\"\"") : word;
    }
  }
  return switches;
}

std::wstring SetupUsageText() {
  std::wstring text =
      L"用法: setup.exe [开关...] [/D=安装文件夹]\n"
      L"\n"
      L"/S：无界面安装，结果见退出代码\n"
      L"/NODESKTOP：不创建桌面快捷方式\n"
      L"/NOPIN：不固定到任务栏\n"
      L"/NOAUTOSTART：不开机自动启动\n"
      L"/LOG=文件：把每一步及其结果写入该文件 (UTF-8)\n"
      L"/D=文件夹：安装到该文件夹；须放在最后，不加引号，可含空格；\n"
      L"    其中最深的文件连同文件夹不得超过 260 个字符（系统开启长路径时也是如此）\n"
      L"/?：显示本说明\n"
      L"\n"
      L"退出代码:\n";
  for (const ExitCodeRow& row : ExitCodeTable()) {
    text += std::to_wstring(row.code) + L"\t" + std::wstring(row.chinese) + L"\n";
  }
  return text;
}

}  // namespace qx::install
