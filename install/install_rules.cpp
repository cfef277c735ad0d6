/*
 * Builds the install run's command lines and message texts from plain strings. QuotePathComponents
 * prepares a folder for the command interpreter, and the VMware setup line and batch text embed
 * its result. MajorVersion reads a version's leading number. The report, failure, percent and
 * animation helpers are independent of each other, and the last two cycle through a caller-held
 * counter.
 */
#include "install/install_rules.h"

#include <climits>
#include <cstdint>

namespace qx::install {
namespace {

bool NeedsQuotes(std::string_view piece) { return piece.find_first_of(" &|<>^(),;=") != std::string_view::npos; }

// The "%" doubling happens whether or not quotes are added, and the quote decision looks at the
// raw piece. "50%" gives "50%%" without quotes, while "a b%" gives "\"a b%%\"".
std::string QuotePiece(std::string_view piece) {
  std::string out;
  for (char c : piece) {
    out += c;
    if (c == '%') out += '%';
  }
  if (!NeedsQuotes(piece)) return out;
  std::string quoted(1, '"');
  quoted.append(out).push_back('"');
  return quoted;
}

}  // namespace

// Splits only at backslashes. "C:\Program Files\QX" yields the pieces "C:", "Program Files" and
// "QX". A trailing "\" leaves an empty last piece, which adds nothing, and an empty path gives "".
std::string QuotePathComponents(std::string_view path) {
  std::string result;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('\\', start);
    result += QuotePiece(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    result += '\\';
    start = slash + 1;
  }
  return result;
}

std::string VMwareSetupCommandLine(std::string_view quotedInstallFolder) {
  return std::string(quotedInstallFolder) +
         "\\VMware14.exe /s /pass /v/qn REBOOT=Suppress EULAS_AGREED=1 "
         "INSTALLDIR=\"C:\\Program Files (x86)\\VMware\\VMware Workstation\" ADDLOCAL=ALL";
}

std::string VMwareBatchText(std::string_view quotedInstallFolder) {
  return VMwareSetupCommandLine(quotedInstallFolder) + "\r\nexit\r\n";
}

// " 14.0.2" gives 14, "-3.1" gives -3, and "abc" gives 0. The blank test covers space and the
// characters from tab through carriage return.
int MajorVersion(std::string_view productVersion) {
  const std::string_view first = productVersion.substr(0, productVersion.find('.'));
  size_t i = 0;
  while (i < first.size() && (first[i] == ' ' || (first[i] >= '\t' && first[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < first.size() && (first[i] == '+' || first[i] == '-')) negative = first[i++] == '-';
  int64_t value = 0;
  for (; i < first.size() && first[i] >= '0' && first[i] <= '9'; ++i) {
    value = value * 10 + (first[i] - '0');
    // The check runs after each digit, while value is still far below the int64_t limit.
    // "99999999999" gives INT_MAX, or INT_MIN with a "-".
    if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

// "1.2.345" gives "345_0", "7" gives "7_0", and a trailing dot as in "1.2." gives "_0".
std::string ReportBuildArgument(std::string_view displayVersion) {
  const size_t dot = displayVersion.rfind('.');
  return std::string(dot == std::string_view::npos ? displayVersion : displayVersion.substr(dot + 1)) + "_0";
}

std::string ReportCommandLine(std::string_view program, std::string_view displayVersion) {
  std::string line(1, '"');
  line.append(program).append("\" \"").append(ReportBuildArgument(displayVersion)).push_back('"');
  return line;
}

std::wstring ExtractFailureText(int code, bool earlierKept, std::wstring_view drive) {
  static const wchar_t* const kLines[] = {
      L"初始化安装出错，安装加载解压库失败!",    // -1
      L"初始化安装出错，获取安装解压函数失败!",  // -2
      L"获取安装解压对象失败!",                  // -3
      L"打开安装压缩包失败!",                    // -4
      L"打开安装压缩包中文件失败!",              // -5
      L"安装过程中出错!",                        // -6
  };
  // Codes -1 through -6 map to kLines[0] through kLines[5] via -code-1; -4, for example, picks
  // kLines[3].
  std::wstring first = code >= -6 && code <= -1 ? kLines[-code - 1] : L"";
  // -7 replaces the empty line with the full-drive text, and the drive is placed between blanks
  // when it is given.
  if (code == -7)
    first =
        (drive.empty() ? std::wstring(L"安装路径所在的磁盘") : L"安装路径所在的磁盘 " + std::wstring(drive) + L" ") +
        L"已满，请清理出空间后重新安装!";
  std::wstring text = first + L"\n" + L"安装模拟器失败，程序退出!";
  if (earlierKept) text += L"\n之前安装的岚舟模拟器已保留，可以继续使用。";
  return text;
}

std::wstring PercentText(int percent) { return std::to_wstring(percent) + L"%"; }

std::wstring NextLoadingFrame(int& counter) {
  static const wchar_t* const kFrames[] = {L"loading_pic2.bmp", L"loading_pic3.bmp", L"loading_pic1.bmp"};
  // A counter out of range is reset first, so 5 or -1 gives the first frame; the counter is then
  // left between 1 and 3.
  if (counter >= 3 || counter < 0) counter = 0;
  return kFrames[counter++];
}

std::wstring NextVMwareStatus(int& counter) {
  static const wchar_t* const kSuffixes[] = {L" ", L".", L"..", L"..."};
  // Same wrapping as the loading frames, but over four suffixes.
  if (counter >= 4 || counter < 0) counter = 0;
  return std::wstring(L"正在安装VMware") + kSuffixes[counter++];
}

}  // namespace qx::install
