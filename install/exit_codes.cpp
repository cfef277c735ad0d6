/*
 * Maps extraction results onto exit codes and keeps one table of each code's English and Chinese
 * meaning for the usage text and the log.
 */
#include "install/exit_codes.h"

namespace qx::install {

int ExitCodeForExtraction(int result) {
  if (result == -7) return kNotEnoughSpace;  // the drive filled up meanwhile
  // Results -1 to -6 map to 11 to 16: -3 gives 13, while 0, positive results and anything below -7
  // give 16.
  const int step = result <= -1 && result >= -6 ? -result : 6;
  return kExtractionFailedBase + step;
}

// The table is built on the first call and then kept. Its rows run in code order, with 11 to 16
// written out as kExtractionFailedBase plus the step.
const std::vector<ExitCodeRow>& ExitCodeTable() {
  static const std::vector<ExitCodeRow> kRows = {
      {kInstalled, L"installed", L"安装完成"},
      {kCancelled, L"cancelled by the user, or the run stopped before its end", L"用户取消，或安装中断"},
      {kBadCommandLine, L"command line not understood, or the log file cannot be written",
       L"命令行有误，或日志文件无法写入"},
      {kProductRunning, L"the product is running", L"岚舟模拟器正在运行"},
      {kInstallerRunning, L"another installer is running", L"安装程序已经运行"},
      {kNotAdministrator, L"not run as an administrator", L"没有管理员权限"},
      {kDamagedInstaller, L"the installer is incomplete or damaged", L"安装程序不完整或已损坏"},
      {kFolderRefused, L"the install folder cannot be used", L"安装文件夹不可用"},
      {kNotEnoughSpace, L"not enough disk space, or the drive filled up while unpacking",
       L"磁盘空间不足，或解压时磁盘已满"},
      {kFilesInUse, L"files of the earlier install are in use", L"旧版本的文件正在使用"},
      {11, L"extraction: the codec library did not load", L"解压库加载失败"},
      {12, L"extraction: the codec function is missing", L"获取解压函数失败"},
      {13, L"extraction: no archive object", L"获取解压对象失败"},
      {14, L"extraction: the archive did not open", L"打开安装压缩包失败"},
      {15, L"extraction: a file in the archive did not open", L"打开安装压缩包中文件失败"},
      {16, L"extraction: an error while unpacking", L"安装过程中出错"},
      {kNoWindow, L"the system made no window for the installer", L"无法创建安装程序窗口"},
      {kUpdateNotApplicable, L"the update is not for the installed version: the full installer is needed",
       L"更新包不适用于已安装的版本，需要完整安装程序"},
  };
  return kRows;
}

// A linear scan returns the first row with the code. Codes absent from the table, 10 among them,
// get the fallback.
std::wstring_view ExitCodeMeaning(int code) {
  for (const ExitCodeRow& row : ExitCodeTable())
    if (row.code == code) return row.english;
  return L"unknown exit code";
}

}  // namespace qx::install
