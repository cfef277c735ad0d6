// The install-report program: staged from the install folder into the
// product's roaming application-data folder and started there with its
// settings file, without waiting for it.
#pragma once

#include <string>

namespace qx::install {

// Copies install folder\HttpInstallSubmit.exe into the report folder
// (made when missing) in place of an older copy, whole or not at all: a run
// killed mid-copy keeps the older copy, and the next start stages again.
bool CopyReportProgram(const std::wstring& installFolder);

// How long the staged copy settles before the program starts from it.
constexpr unsigned kSettleAfterReportStageMs = 300;

// Writes installPath and Version into the report folder's submitconfig.ini
// and starts the staged program with the build argument, hidden: a console
// window of its own would take the keyboard from the installer's window
// (and, ended, leave no window with it where nothing activates another).
void LaunchReportProgram(const std::string& installFolder);

}  // namespace qx::install
