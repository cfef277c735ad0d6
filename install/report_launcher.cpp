/*
 * Stages the report program from the install folder into the product's application-data folder and
 * starts it there, after writing the install path and version into its settings file.
 * LaunchReportProgram starts the copy that CopyReportProgram staged.
 */
#include "install/report_launcher.h"

#include <windows.h>

#include <vector>

#include "app/ini_info.h"
#include "app/work_folder.h"
#include "core/path.h"
#include "install/install_rules.h"
#include "win/debug_log.h"
#include "win/start_program.h"
#include "win/text_convert.h"
#include "win/whole_file.h"

namespace qx::install {
namespace {

// Returns the DisplayVersion value from the loaded settings info, or empty when no entry has that
// key; an empty version is still written and passed on.
std::string DisplayVersion() {
  CIniInfoData entry;
  return CIniInfoManager::Instance().FindByKey("DisplayVersion", entry) ? entry.value : std::string();
}

}  // namespace

bool CopyReportProgram(const std::wstring& installFolder) {
  EnsureAppDataFolder();
  const std::string folder = ProductAppDataFolder();
  const std::wstring name = win::AnsiToWide(kReportProgramName);
  // False when no application-data folder is named or the copy fails.
  return !folder.empty() && win::CopyWholeFile(JoinPath(installFolder, name), JoinPath(win::AnsiToWide(folder), name));
}

void LaunchReportProgram(const std::string& installFolder) {
  const std::string version = DisplayVersion();
  const std::string folder = ProductAppDataFolder();
  const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(folder.c_str());
  // A missing folder, or a file in its place, is only logged; nothing is written or started.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    win::DebugLog("%s\n", win::WideToGbk(L"error:上传用户信息服务器的文件夹不存在!").c_str());
    return;
  }
  const std::string settings = JoinPath(folder, kReportSettingsName);
  ::WritePrivateProfileStringA("CONFIG", "installPath", installFolder.c_str(), settings.c_str());
  ::WritePrivateProfileStringA("CONFIG", "Version", version.c_str(), settings.c_str());
  const std::string command = ReportCommandLine(JoinPath(folder, kReportProgramName), version);
  win::DebugLog("%s\n", command.c_str());
  win::StartProgram(win::AnsiToWide(command), win::AnsiToWide(folder), true);
}

}  // namespace qx::install
