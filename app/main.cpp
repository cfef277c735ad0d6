// Entry point: reads the command line, hands the skin to the UI layer, runs
// the start-up guards, checks the installer's own archive and runs the main
// window's modal loop (shown, or for /S never), then ends without any
// clean-up.
#include <windows.h>

#include "app/dll_search.h"
#include "app/folder_ops.h"
#include "app/install_folder.h"
#include "app/resource_ids.h"
#include "app/startup_guards.h"
#include "app/work_folder.h"
#include "core/command_line.h"
#include "dui/dui_app.h"
#include "install/exit_codes.h"
#include "install/install_transaction.h"
#include "install/setup_switches.h"
#include "payload/own_archive.h"
#include "ui/ui_home_page.h"
#include "win/own_program.h"
#include "win/own_resource.h"
#include "win/run_log.h"
#include "win/unattended.h"

namespace {

using namespace qx::install;

// Created hidden: it shows only once the archive behind the image passed.
constexpr DWORD kMainWindowStyle = 0x96CA0000 & ~WS_VISIBLE;
constexpr wchar_t kDamagedMessage[] = L"安装程序不完整或已损坏，请重新下载。";
constexpr wchar_t kNoWindowMessage[] = L"无法创建安装程序窗口，请重新启动计算机后再试。";

// Window-driven runs keep the exit codes they always had; unattended ones
// tell every outcome apart.
int ChosenExitCode(int unattendedCode, int windowCode) { return qx::win::Unattended() ? unattendedCode : windowCode; }

int Finish(int exitCode) {
  qx::win::RunLog(L"exit code " + std::to_wstring(exitCode) + L": " + std::wstring(ExitCodeMeaning(exitCode)));
  return exitCode;
}

// A download cut short or damaged ends here, before the home page shows and
// before anything is removed or installed. The work folder the window's
// creation wrote goes again when this run made it.
void RefuseDamagedInstaller(UI_HomePage& window) {
  window.DropWorkFiles();
  qx::ShowStartupMessage(kDamagedMessage, qx::kInstallerCaption, MB_OK | MB_ICONERROR);
  ::TerminateProcess(::GetCurrentProcess(), Finish(ChosenExitCode(kDamagedInstaller, 1)));
}

int StartupRefusalCode(qx::StartupVerdict verdict) {
  switch (verdict) {
    case qx::StartupVerdict::kProductRunning:
      return kProductRunning;
    case qx::StartupVerdict::kAlreadyRunning:
      return kInstallerRunning;
    case qx::StartupVerdict::kNotAdministrator:
      return kNotAdministrator;
    case qx::StartupVerdict::kProceed:
      break;
  }
  return kInstalled;
}

SetupSwitches ReadSwitches() {
  const std::wstring program = qx::win::OwnProgramPath();
  return ParseSetupSwitches(qx::ArgumentText(::GetCommandLineW(), program));
}

// The command line's part before anything else happens: usage, mistakes,
// the log and the folder. Nothing when the run goes on, else its exit code.
std::optional<int> ApplySwitches(const SetupSwitches& switches, InstallDefaults& defaults) {
  if (switches.unattended) qx::win::SetUnattended();
  if (switches.usage || (!switches.mistake.empty() && !switches.unattended)) {
    std::wstring text = SetupUsageText();
    if (!switches.mistake.empty()) text = L"无法识别的参数: " + switches.mistake + L"\n\n" + text;
    // Asked for, the usage shows even with /S.
    ::MessageBoxW(nullptr, text.c_str(), qx::kInstallerCaption, MB_OK | MB_ICONINFORMATION);
    return switches.mistake.empty() ? kInstalled : kBadCommandLine;
  }
  if (!switches.logFile.empty() && !qx::win::OpenRunLog(switches.logFile)) {
    qx::win::ShowMessage(nullptr, L"无法写入日志文件: " + switches.logFile, qx::kInstallerCaption,
                         MB_OK | MB_ICONERROR);
    return kBadCommandLine;
  }
  qx::win::RunLog(L"setup started: " + std::wstring(::GetCommandLineW()));
  if (!switches.mistake.empty()) {
    qx::win::RunLog(L"command line: not understood: " + switches.mistake);
    return Finish(kBadCommandLine);
  }
  if (!switches.folder.empty()) {
    const qx::FolderVerdict verdict = qx::CheckCommandLineFolder(switches.folder, defaults.folder);
    if (verdict != qx::FolderVerdict::kAccepted) {
      // The payload's depth counts once the run starts; here the folder's
      // own. A box breaks lines only at blanks: a long folder gets its own.
      const std::wstring shown = switches.unattended ? switches.folder : qx::PathInLines(switches.folder, 64);
      qx::win::ShowMessage(nullptr, qx::FolderRefusalText(verdict, shown, qx::LongestInstallFolder({})),
                           qx::kInstallerCaption, MB_OK | MB_ICONWARNING);
      return Finish(kFolderRefused);
    }
  }
  defaults.desktopShortcut = !switches.noDesktop;
  defaults.taskbarPin = !switches.noPin;
  defaults.autoStart = !switches.noAutoStart;
  return std::nullopt;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  qx::RestrictDllSearchToSystemFolder();

  InstallDefaults defaults;
  if (const std::optional<int> refused = ApplySwitches(ReadSwitches(), defaults)) return *refused;

  std::string_view skin = qx::win::OwnResource(QX_RES_SKIN_ZIP, "ZIP");
  if (!skin.empty()) {
    DuiLib::CPaintManagerUI::SetInstance(instance);
    DuiLib::CWndShadow::Initialize(instance);
    DuiLib::CPaintManagerUI::SetResourceZip(skin.data(), skin.size());
  } else {
    qx::win::ShowMessage(nullptr, L"加载资源失败!", L"错误", MB_OK | MB_ICONERROR);
  }

  const qx::StartupVerdict verdict = qx::RunStartupGuards();
  if (verdict != qx::StartupVerdict::kProceed) return Finish(ChosenExitCode(StartupRefusalCode(verdict), 0));
  qx::win::RunLog(L"start-up checks: passed");

  // A run that was killed or lost its power is finished or undone first,
  // whatever this copy of the installer carries.
  const std::wstring recovered = qx::install::FinishInterruptedInstall();
  if (!recovered.empty()) qx::ShowStartupMessage(recovered.c_str(), qx::kInstallerCaption, MB_OK | MB_ICONINFORMATION);

  UI_HomePage window;
  window.SetInstallDefaults(defaults);
  // Its creation loads the settings, and with them the marker that finds the archive.
  window.Create(nullptr, "QXInstall", kMainWindowStyle, WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                CW_USEDEFAULT);
  const DWORD createError = ::GetLastError();
  // Every step of the install runs from the window's messages: without it
  // (no desktop to make it on, or the desktop's heap used up) the loop
  // below would end at once, and a window-driven run with 0.
  if (!::IsWindow(window.GetHWND())) {
    qx::win::RunLogF("the installer's window could not be made (error %lu)", createError);
    window.DropWorkFiles();
    qx::ShowStartupMessage(kNoWindowMessage, qx::kInstallerCaption, MB_OK | MB_ICONERROR);
    return Finish(ChosenExitCode(kNoWindow, kCancelled));
  }
  if (qx::payload::CheckOwnArchive().verdict != qx::payload::EnvelopeVerdict::kWhole) {
    RefuseDamagedInstaller(window);
    return 1;
  }
  qx::win::RunLog(L"installer archive: whole");
  qx::EnsureAppDataFolder();
  if (qx::win::Unattended()) {
    window.StartUnattended();
    window.RunModalLoop();
    // Every end of an unattended run passes its code to EndRun; a loop that
    // stopped without one did not install.
    qx::win::RunLog(L"the run stopped before its end");
    ::TerminateProcess(::GetCurrentProcess(), Finish(kCancelled));
  } else {
    window.StartUpdateCheck();
    window.CenterWindow();
    window.ShowModal();
  }
  ::TerminateProcess(::GetCurrentProcess(), 0);
  return 0;
}
