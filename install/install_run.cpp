// What happens after a click on an install button, in order. The start
// sequence runs from the click; the post-extraction sequence from the first
// 100 % event. Each step after the page switch runs on its own timer tick
// (InstallSteps), so the window stays alive between them; their order is
// the order written here.
#include "install/install_run.h"

#include <atomic>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "app/folder_ops.h"
#include "app/install_folder.h"
#include "install/early_held_look.h"
#include "install/earlier_install.h"
#include "install/exit_codes.h"
#include "install/install_depth.h"
#include "install/install_rules.h"
#include "install/update_check.h"
#include "core/text.h"
#include "install/registration_backup.h"
#include "core/path.h"
#include "core/sha256.h"
#include "install/messages.h"
#include "install/report_launcher.h"
#include "install/vmware_prerequisite.h"
#include "payload/extract.h"
#include "payload/extract_worker.h"
#include "system/auto_start.h"
#include "system/disk_space.h"
#include "system/held_files.h"
#include "system/held_files_prompt.h"
#include "system/previous_install.h"
#include "system/processes.h"
#include "system/shortcuts.h"
#include "system/uninstall_entry.h"
#include "ui/ui_home_page.h"
#include "ui/ui_pages.h"
#include "win/debug_log.h"
#include "win/run_log.h"
#include "win/text_convert.h"
#include "win/unattended.h"

namespace qx::install {
namespace {

std::atomic<UI_HomePage*> g_currentMainWindow{nullptr};
// Characters of a folder on one line of a message box.
constexpr size_t kBoxLine = 64;
bool g_postExtractionStarted = false;  // main thread only

}  // namespace

void SetCurrentMainWindow(UI_HomePage* main) { g_currentMainWindow.store(main); }
UI_HomePage* CurrentMainWindow() { return g_currentMainWindow.load(); }

HWND InstallingPageWindow() {
  UI_HomePage* main = CurrentMainWindow();
  UI_Installing* page = main ? main->InstallingPage() : nullptr;
  return page ? page->GetHWND() : nullptr;
}

bool PostExtractionStarted() { return g_postExtractionStarted; }
void MarkPostExtractionStarted() { g_postExtractionStarted = true; }

}  // namespace qx::install

using namespace qx::install;
using qx::install::EarlierInstall;

void UI_HomePage::StartUpdateCheck() {
  if (updateCheck_.Started()) return;
  // The manifest is read through the codec library, as the extraction reads.
  CExtractManager::GetInstance().SetLibraryPath(CodecLibrary().Path());
  updateCheck_.Start(GetRegeditKeyName());
}

bool UI_HomePage::AwaitUpdateCheck() {
  if (updateChecked_) return false;
  if (updateConfirming_) return true;  // a second click while it runs
  // Started with the window: what it found is confirmed as it stands now.
  if (updateCheck_.Started())
    updateCheck_.Confirm(GetRegeditKeyName());
  else
    StartUpdateCheck();
  updateConfirming_ = true;
  ::SetTimer(GetHWND(), TIMER_UPDATE_CHECK, 20, nullptr);
  return true;
}

void UI_HomePage::UpdateCheckEnded() {
  ::KillTimer(GetHWND(), TIMER_UPDATE_CHECK);
  const UpdateCheckResult result = updateCheck_.Take();
  updateChecked_ = true;
  if (result.verdict == UpdateVerdict::kFullInstaller) {
    StartInstall();
    return;
  }
  if (result.verdict != UpdateVerdict::kApplies) {
    qx::win::RunLog(UpdateRefusalLog(result));
    qx::win::ShowMessage(qx::win::Unattended() ? nullptr : GetHWND(), UpdateRefusalText(result), L"岚舟模拟器 安装",
                         MB_OK | MB_ICONWARNING);
    EndRun(qx::win::Unattended() ? kUpdateNotApplicable : kCancelled);
    return;
  }
  // An update goes where the version it applies to is, whatever folder was
  // chosen.
  update_ = result.manifest;
  qx::win::RunLog(L"update: from " + qx::win::AnsiToWide(update_->fromVersion) + L" to " +
                  qx::win::AnsiToWide(update_->toVersion) + L", applies to " + qx::win::AnsiToWide(result.folder));
  qx::win::RunLogF("update: %u kept files (%llu MB) found as the manifest says in %lu ms%s",
                   static_cast<unsigned>(result.keptFiles), static_cast<unsigned long long>(result.keptBytes >> 20),
                   result.milliseconds,
                   qx::Sha256::UsesProcessorInstructions() ? ", with the processor's SHA instructions" : "");
  if (!qx::EqualsIgnoreAsciiCase(GetInstallFolder(), result.folder))
    qx::win::RunLog(L"update: the chosen folder " + qx::win::AnsiToWide(GetInstallFolder()) +
                    L" is set aside for the installed one");
  SetInstallFolder(result.folder);
  StartInstall();
}

LRESULT UI_HomePage::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == TIMER_UPDATE_CHECK) {
    if (updateCheck_.Done()) UpdateCheckEnded();
    return 0;
  }
  return WindowImplBase::HandleMessage(msg, wParam, lParam);
}

void UI_HomePage::StartInstall() {
  // One run per process: a second click must not start a second worker.
  if (installingPage_) return;
  // An update package is checked against the install before anything else.
  if (AwaitUpdateCheck()) return;
  qx::win::RunLog(L"install into " + qx::win::AnsiToWide(GetInstallFolder()));
  qx::win::RunLogF("options: desktop shortcut %s, taskbar pin %s, auto-start %s", desktopShortcut ? "yes" : "no",
                   taskbar ? "yes" : "no", autoStart ? "yes" : "no");

  // 0. A folder the product cannot use is refused before anything changes.
  if (RefuseUnusableFolder()) return;

  // 1-2. Disk space; on failure the custom page says how much is needed.
  int requiredGb = 0;
  if (!qx::CheckInstallDiskSpace(GetInstallFolder(), requiredGb)) {
    qx::win::RunLogF("disk space: not enough, %d GB needed", requiredGb);
    if (qx::win::Unattended()) {
      EndRun(kNotEnoughSpace);
      return;
    }
    if (installMode == 1) SwitchPage("UI_CustomInstall");
    if (customPage_) {
      wchar_t text[260];
      std::swprintf(text, 260, L"安装路径所在磁盘空间不足,最低需%dGB空间!", requiredGb);
      customPage_->SetInfoText(text);
    }
    return;
  }
  qx::win::RunLog(L"disk space: enough");

  // 3. The installing page (records the current main window, starts the
  //    loading timer).
  SwitchPage("UI_Installing");
  UI_Installing* page = installingPage_;
  InstallSteps& steps = page->Steps();
  // 4-5. Stop the product's programs, then VMware's; meanwhile the earlier
  //      install's files are looked at for holders on a thread.
  std::string previous = GetPreviousInstall();
  qx::FindPreviousInstall(GetRegeditKeyName(), previous);
  earlyHeldLook_.Start(previous);
  // The settling wait after each stop is the next step's delay: the window
  // answers meanwhile.
  steps.Add("stop the product's programs", [] { qx::EndProductProcesses(); });
  steps.Add(
      "stop VMware's programs", [] { StopVMwareProcesses(); }, qx::kSettleAfterProductStopMs);
  // 6. Find the earlier install and move it aside: it stays restorable until
  //    the new one is registered.
  steps.Add(
      "move the earlier install aside",
      [this] {
        std::string previous = GetPreviousInstall();
        qx::FindPreviousInstall(GetRegeditKeyName(), previous);
        SetPreviousInstall(previous);
        qx::win::RunLog(previous.empty() ? std::wstring(L"earlier install: none")
                                         : L"earlier install: " + qx::win::AnsiToWide(previous));
        if (!MoveEarlierInstallAside()) {
          qx::win::RunLog(L"earlier install: files in use, nothing changed");
          installingPage_->Steps().Clear(installingPage_->GetHWND());
          EndRun(qx::win::Unattended() ? kFilesInUse : kCancelled);
        }
      },
      kSettleAfterVMwareStopMs);
  // 7. The install folder (its last component only; the engine makes the rest).
  steps.Add("make the install folder", [this] {
    const std::string folder = GetInstallFolder();
    if (!qx::FolderExists(folder)) ::CreateDirectoryA(folder.c_str(), nullptr);
  });
  // 8-9. After 300 ms, the extraction worker.
  steps.Add(
      "start the extraction", [page] { page->StartExtract(); }, 300);
  steps.Start(page->GetHWND());
}

bool UI_HomePage::RefuseUnusableFolder() {
  const std::string folder = GetInstallFolder();
  std::vector<std::string> targets = {GetDisplayIcon(), GetUninstallString()};
  for (const std::string& program : qx::AutoStartPrograms()) targets.push_back(program);
  // The payload's names come from the archive's headers, through the codec
  // library the extraction then keeps loaded.
  CExtractManager::GetInstance().SetLibraryPath(CodecLibrary().Path());
  const DWORD started = ::GetTickCount();
  const ReadDepth read = ReadInstallDepth(targets);
  if (read.payloadRead)
    qx::win::RunLogF("install folder: %u payload items read in %lu ms", static_cast<unsigned>(read.items),
                     ::GetTickCount() - started);
  else
    qx::win::RunLog(L"install folder: the payload's names could not be read; the shortcut targets alone count");
  const qx::FolderVerdict verdict = qx::CheckInstallFolder(folder, &read.depth);
  if (verdict == qx::FolderVerdict::kAccepted) return false;
  const std::wstring wide = qx::win::AnsiToWide(folder);
  const size_t longest = qx::LongestInstallFolder(read.depth);
  if (qx::win::Unattended()) {
    qx::win::ShowMessage(nullptr, qx::FolderRefusalText(verdict, wide, longest), L"岚舟模拟器 安装",
                         MB_OK | MB_ICONWARNING);
    EndRun(kFolderRefused);
    return true;
  }
  // The folder is chosen on the custom page: the user is taken there. A
  // box breaks lines only at blanks: a long folder gets its own.
  if (installMode == 1) SwitchPage("UI_CustomInstall");
  qx::win::ShowMessage(GetHWND(), qx::FolderRefusalText(verdict, qx::PathInLines(wide, kBoxLine), longest),
                       L"岚舟模拟器 安装", MB_OK | MB_ICONWARNING);
  return true;
}

bool UI_HomePage::MoveEarlierInstallAside() {
  const RegistrationPlaces places = CurrentRegistrationPlaces(GetRegeditKeyName(), GetDisplayName());
  const std::wstring installFolder = qx::win::AnsiToWide(GetInstallFolder());
  for (;;) {
    // An earlier run's cleanup that a held file or a running prerequisite
    // setup stopped is finished first: its journal is the one a new run
    // would write over.
    std::vector<qx::HeldFile> held;
    for (const std::wstring& left : FinishEarlierCleanup()) held.push_back({left, {}});
    // Read again on every try: a retry may find the folder changed. An
    // update moves aside only what it replaces or removes.
    std::vector<std::wstring> replaced;
    if (update_) {
      for (const std::string& path : qx::payload::CarriedPaths(*update_)) replaced.push_back(qx::win::Utf8ToWide(path));
      for (const qx::payload::ListedItem& item : update_->removed)
        if (!item.folder) replaced.push_back(qx::win::Utf8ToWide(item.path));
    }
    const EarlierInstall earlier = ReadEarlierInstall(GetPreviousInstall(), update_ ? &replaced : nullptr);
    if (held.empty()) held = earlyHeldLook_.Held(earlier);
    if (held.empty()) {
      std::vector<std::wstring> unmovable;
      if (transaction_.Begin(installFolder, earlier, places, unmovable)) return true;
      for (const std::wstring& file : unmovable) held.push_back({file, {}});
    }
    if (!qx::AskAboutHeldFiles(GetHWND(), held)) return false;
  }
}

void UI_HomePage::EndRunBeforeExit() {
  if (transaction_.Active()) {
    // Undone before the process goes: the worker stops at its next file.
    qx::payload::StopExtractWorker(30000);
    if (installingPage_) installingPage_->Steps().Clear(installingPage_->GetHWND());
    transaction_.RollBack();
  } else if (transaction_.Committed()) {
    transaction_.EndCleanup();
  }
}

void UI_Installing::StartExtract() {
  // An unverified codec library has an empty path: the worker then fails with
  // -1 instead of loading whatever stands in the work folder.
  const std::string library = main_->CodecLibrary().Path();
  CExtractManager::GetInstance().SetLibraryPath(library);
  CExtractManager::GetInstance().EnableProgress(false);
  qx::win::DebugLog("%s%s\n", qx::win::WideToGbk(L"开始释放解压文件，7z库文件地址为").c_str(), library.c_str());
  qx::win::RunLog(L"extraction: started");
  qx::payload::StartExtractWorker(main_->GetInstallFolder(), InstallingPageWindow);
}

void UI_Installing::RunPostExtraction() {
  // 0. The earlier install's shortcuts, pin and auto-start shortcuts (saved
  //    by the transaction, so a failure from here on still restores them).
  qx::win::RunLog(L"extraction: done");
  // Whether the prerequisite's setup runs, decided before the registration:
  // the uninstall entry's size and the journal leave out what it deletes.
  const bool setupInPayload = qx::FileExists(qx::JoinPath(main_->GetInstallFolder(), "VMware14.exe"));
  const bool setupRuns = setupInPayload && VMwareNeeded();
  steps_.Add("remove the earlier install's shortcuts", [this] {
    qx::RemoveEarlierRegistration({main_->GetPreviousInstall(), main_->GetDisplayName(), main_->GetDisplayIcon()});
  });
  // 1. The uninstall entry; it also sets the shortcut display name.
  steps_.Add("write the uninstall entry", [this, setupRuns] {
    qx::RegisterUninstallEntry(main_->GetInstallFolder(), main_->GetRegeditKeyName(), shortcutName_,
                               setupRuns ? std::vector<std::string>{"VMware14.exe"} : std::vector<std::string>{});
  });
  // 2-7. Start-menu shortcuts, then desktop, pin and auto-start as chosen.
  steps_.Add("make the shortcuts", [this] {
    qx::InstallShortcutOptions options;
    options.installFolder = main_->GetInstallFolder();
    options.mainProgram = main_->GetDisplayIcon();
    options.uninstallProgram = main_->GetUninstallString();
    options.displayName = GetShortcutDisplayName();
    options.desktopShortcut = main_->desktopShortcut != 0;
    options.taskbarPin = main_->taskbar != 0;
    options.autoStart = main_->autoStart != 0;
    qx::CreateInstallShortcuts(options);
  });
  // The new install stands. 8. The report program is staged while the
  // journal still says so (a kill mid-copy is staged again at the next
  // start); then the moved-aside copy goes on a thread of its own, and the
  // report program starts.
  steps_.Add("commit", [this, setupRuns] {
    main_->Transaction().Commit(
        setupRuns ? std::vector<std::wstring>(std::begin(kPrerequisiteSetupFiles), std::end(kPrerequisiteSetupFiles))
                  : std::vector<std::wstring>());
  });
  steps_.Add("stage the report program", [this] { CopyReportProgram(qx::win::AnsiToWide(main_->GetInstallFolder())); });
  steps_.Add(
      "remove the moved-aside earlier install", [this] { main_->Transaction().StartCleanup(); },
      kSettleAfterReportStageMs);
  steps_.Add("start the report program", [this] { LaunchReportProgram(main_->GetInstallFolder()); });
  // 9. The work folder's codec library and settings file (the folder stays).
  steps_.Add("remove the work files", [this] {
    main_->CodecLibrary().Release();
    qx::RemoveFileFromFolder(main_->GetWorkFolder(), qx::kCodecLibraryName);
    qx::RemoveFileFromFolder(main_->GetWorkFolder(), qx::kSettingsFileName);
  });
  // 10. The prerequisite: absent or already installed, the run is complete.
  steps_.Add("look at the prerequisite", [this, setupInPayload, setupRuns] {
    if (!setupInPayload && main_->Update() && VMwareNeeded()) {
      // The first install ran its setup and deleted it; an update carries
      // only what changed, so the full installer is what sets it up again.
      qx::win::RunLog(L"prerequisite: not found, and its setup is not in the install folder (an update); skipped");
    } else if (!setupInPayload) {
      qx::win::RunLog(L"prerequisite: not in the payload");
    } else if (!setupRuns) {
      qx::win::RunLog(L"prerequisite: already installed");
    } else {
      qx::win::RunLog(L"prerequisite: installing");
      StartPrerequisiteInstall();
      return;
    }
    ShowSuccessPage();
  });
  steps_.Start(GetHWND());
}

void UI_Installing::StartPrerequisiteInstall() {
  StopVMwareForSetup();
  ::SetTimer(GetHWND(), TIMER_VMWARE_STATUS, 500, nullptr);
  StartPrerequisiteWorker(main_->GetInstallFolder(), InstallingPageWindow);
}

void UI_Installing::FinishAfterPrerequisite() {
  ::KillTimer(GetHWND(), TIMER_VMWARE_STATUS);
  qx::win::RunLog(L"prerequisite: its setup ended");
  if (status_) status_->SetText(L"VMware完成安装");
  RemoveVMwareSetupFiles(main_->GetInstallFolder());
  main_->Transaction().UsedUpRemoved();
  main_->SwitchPage("UI_InstallSuccess");
  ::KillTimer(GetHWND(), TIMER_LOADING);
}

void UI_Installing::ShowSuccessPage() {
  ::KillTimer(GetHWND(), TIMER_LOADING);
  main_->SwitchPage("UI_InstallSuccess");
}
