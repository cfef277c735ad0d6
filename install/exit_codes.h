// How the installer's process ends. A window-driven run ends with 0 or 1 as
// it always did; an unattended run (/S) tells every outcome apart, for the
// scripts and deployment tools that start it. Pure logic.
#pragma once

#include <string_view>
#include <vector>

namespace qx::install {

enum ExitCode : int {
  kInstalled = 0,
  kCancelled = 1,         // closed by the user, or told no (window-driven runs)
  kBadCommandLine = 2,    // a word that is not a switch, a switch without its value, a log file that cannot be written
  kProductRunning = 3,    // the product is running: nothing changed
  kInstallerRunning = 4,  // another installer is running: nothing changed
  kNotAdministrator = 5,  // nothing changed
  kDamagedInstaller = 6,  // the archive behind the image is cut short or damaged: nothing changed
  kFolderRefused = 7,     // /D names a folder the product cannot go to: nothing changed
  kNotEnoughSpace = 8,    // nothing changed; also a drive that filled up while unpacking (the earlier install is back)
  kFilesInUse = 9,        // files of the earlier install stayed in use: nothing changed
  kExtractionFailedBase = 10,  // 11..16: extraction result -1..-6; the earlier install is back
  kNoWindow = 17,  // the system made no window for the installer (no desktop, or its heap full): nothing changed
  kUpdateNotApplicable = 18,  // an update package over no install, another version, or a changed file: nothing changed
};

// 11 for -1 ... 16 for -6, 8 for a full drive (-7); another result gives 16
// (an error while unpacking).
int ExitCodeForExtraction(int result);

struct ExitCodeRow {
  int code;
  std::wstring_view english;
  std::wstring_view chinese;
};
// Every code with what it means, in order: the usage text and the log use it.
const std::vector<ExitCodeRow>& ExitCodeTable();
// The English line of `code`, or "unknown exit code".
std::wstring_view ExitCodeMeaning(int code);

}  // namespace qx::install
