// The main window: the home page, the host of the other pages and the owner
// of the install's shared state.
#pragma once
#include <optional>
#include <string>

#include "app/work_folder.h"
#include "dui/dui.h"
#include "install/early_held_look.h"
#include "install/install_transaction.h"
#include "install/update_check.h"

class UI_CustomInstall;
class UI_Installing;
class UI_InstallSuccess;

// What the command line chose in place of the defaults (/D=, /NO...).
struct InstallDefaults {
  std::string folder;  // ANSI; empty: the fixed default folder
  bool desktopShortcut = true;
  bool taskbarPin = true;
  bool autoStart = true;
};

class UI_HomePage : public DuiLib::WindowImplBase {
 public:
  UI_HomePage() = default;
  ~UI_HomePage() override = default;

  // "UI_HomePage", "UI_CustomInstall", "UI_Installing", "UI_InstallSuccess";
  // any other name does nothing.
  void SwitchPage(const std::string& pageName);
  void StartInstall();
  // Whether this installer is an update that applies, looked at on a thread
  // while the home page shows (install_run.cpp).
  void StartUpdateCheck();
  // Before Create: the folder and options the run starts with, and the ones
  // the custom page's return button restores.
  void SetInstallDefaults(const InstallDefaults& defaults) { defaults_ = defaults; }
  void SetDefaultInstallFolder();
  void SetDefaultOptions();
  // The quick install with no window shown; the process ends with the run.
  void StartUnattended();
  // Ends the process with `exitCode` (after undoing an install under way).
  void EndRun(int exitCode) { Close(static_cast<UINT>(exitCode)); }
  // Before the process ends on a close: an install under way is undone
  // (the earlier one put back), a finished one's cleanup awaited.
  void EndRunBeforeExit();

  std::string GetInstallFolder() const { return installFolder_; }
  void SetInstallFolder(const std::string& folder) { installFolder_ = folder; }
  std::string GetRegeditKeyName() const { return regeditKeyName_; }
  std::string GetDisplayIcon() const { return displayIcon_; }
  std::string GetDisplayName() const { return displayName_; }
  std::string GetUninstallString() const { return uninstallString_; }
  std::string GetPreviousInstall() const { return previousInstall_; }
  void SetPreviousInstall(const std::string& folder) { previousInstall_ = folder; }
  std::string GetWorkFolder() const { return workFolder_; }
  // The work folder's codec library, held until the extraction loads it.
  qx::PinnedWorkFile& CodecLibrary() { return codecLibrary_; }
  // For a run that ends before it installed: the work folder as this run
  // found it (the files it added go, the folder too when the run made it).
  void DropWorkFiles();
  UI_CustomInstall* CustomPage() const { return customPage_; }
  UI_Installing* InstallingPage() const { return installingPage_; }
  // The earlier install moved aside until the new one stands.
  qx::install::InstallTransaction& Transaction() { return transaction_; }
  // An update package's manifest, once its check found that it applies.
  const std::optional<qx::payload::UpdateManifest>& Update() const { return update_; }

  // Read and written directly by the pages and the install run.
  int desktopShortcut = 1;
  int taskbar = 1;
  int autoStart = 1;
  int installMode = 0;  // 1 quick install, 2 from the custom page

  // The page subscribed to every control it handles.
  bool OnPageClick(DuiLib::TNotifyUI& msg);

 protected:
  const char* GetWindowClassName() const override { return "UI_HomePage"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"UI_HomePage.xml"; }
  LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowAgreementMessage();
  // The install folder checked before anything changes (install_run.cpp):
  // true when it was refused and the user told why (or the run ended, /S).
  bool RefuseUnusableFolder();
  // Moves the earlier install aside, asking while files of it are held.
  // False when the user cancels: nothing was changed.
  bool MoveEarlierInstallAside();
  // The first click confirms (or starts) the update check (install_run.cpp);
  // true while it runs: the click's install goes on once it has ended.
  bool AwaitUpdateCheck();
  void UpdateCheckEnded();

  DuiLib::CTabLayoutUI* tab_ = nullptr;
  DuiLib::CControlUI* customInstallButton_ = nullptr;
  DuiLib::CControlUI* miniButton_ = nullptr;
  DuiLib::CControlUI* closeButton_ = nullptr;
  DuiLib::CControlUI* protocolLink_ = nullptr;
  DuiLib::CControlUI* installButton_ = nullptr;
  DuiLib::CControlUI* agreementText_ = nullptr;
  DuiLib::COptionUI* agreementBox_ = nullptr;
  DuiLib::CControlUI* homeContainer_ = nullptr;
  DuiLib::CContainerUI* customContainer_ = nullptr;
  DuiLib::CContainerUI* installingContainer_ = nullptr;
  DuiLib::CContainerUI* successContainer_ = nullptr;
  UI_CustomInstall* customPage_ = nullptr;
  UI_Installing* installingPage_ = nullptr;
  UI_InstallSuccess* successPage_ = nullptr;
  std::string installFolder_;
  std::string regeditKeyName_;
  std::string displayIcon_;
  std::string displayName_;
  std::string uninstallString_;
  std::string previousInstall_;
  std::string workFolder_;
  struct WorkFolderBefore {
    bool folder = false;
    bool codecLibrary = false;
    bool settings = false;
  } workFolderBefore_;
  InstallDefaults defaults_;
  qx::PinnedWorkFile codecLibrary_;
  qx::install::InstallTransaction transaction_;
  qx::install::EarlyHeldLook earlyHeldLook_;
  qx::install::UpdateCheck updateCheck_;
  bool updateChecked_ = false;
  bool updateConfirming_ = false;
  std::optional<qx::payload::UpdateManifest> update_;
};
