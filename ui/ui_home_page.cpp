/*
 * Runs the installer's main window. It reads its controls, records the work folder's state and
 * prepares it, and sets the folder and options from the command-line defaults. It then switches
 * its tab layout between the home, custom, installing and success pages. The other pages are
 * hidden windows whose layout roots are added to this window's containers, and they call back into
 * it for the folder, the options and the close. Closing this window ends the process: OnClose
 * undoes an install under way, clears an unattended failed run's work files, logs the exit code
 * and terminates with it.
 */
#include "ui/ui_home_page.h"

#include "app/folder_ops.h"
#include "app/install_folder.h"
#include "core/path.h"
#include "install/exit_codes.h"
#include "install/install_run.h"
#include "install/messages.h"
#include "payload/extract.h"
#include "system/previous_install.h"
#include "ui/ui_pages.h"
#include "win/run_log.h"
#include "win/text_convert.h"
#include "win/unattended.h"

namespace {

constexpr wchar_t kCaption[] = L"岚舟模拟器 安装";
constexpr wchar_t kAgreementMessage[] = L"请选择同意《岚舟服务协议》！";
constexpr wchar_t kCloseQuestion[] = L"模拟器正在安装，\n确定要关闭模拟器吗?";
// Child and popup with clipping, created hidden: hiding a shown window makes
// Wine without a window manager wait two seconds for it, frozen.
constexpr DWORD kPageStyle = 0xD6000000 & ~WS_VISIBLE;
constexpr DWORD kPageExStyle = WS_EX_WINDOWEDGE;

// Null both when the skin has no such control and when the control is of another type, so callers
// check every pointer.
template <class T>
T* Find(DuiLib::CPaintManagerUI& pm, const wchar_t* name) {
  return dynamic_cast<T*>(pm.FindControl(name));
}

// A hosted page: a hidden child window whose layout root draws in ours.
template <class Page>
Page* CreatePage(UI_HomePage* main, const char* title) {
  auto* page = new Page;
  page->Create(main->GetHWND(), title, kPageStyle, kPageExStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
               CW_USEDEFAULT);
  // SetMainWindow comes after Create, so main_ is still null during the page's own OnCreate.
  page->SetMainWindow(main);
  page->ShowWindow(false, false);
  return page;
}

// Adds the root only to an empty container, so showing the custom page a second time does not add
// its root twice.
void Host(DuiLib::CContainerUI* container, DuiLib::CControlUI* root) {
  if (container && root && container->GetCount() == 0) container->Add(root);
}

}  // namespace

LRESULT UI_HomePage::OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
  WindowImplBase::OnCreate(msg, wParam, lParam, handled);
  auto& pm = paintManager_;
  tab_ = Find<DuiLib::CTabLayoutUI>(pm, L"tab_control");
  homeContainer_ = pm.FindControl(L"topControl");
  customContainer_ = Find<DuiLib::CContainerUI>(pm, L"Container_custom_install");
  installingContainer_ = Find<DuiLib::CContainerUI>(pm, L"Container_installing");
  successContainer_ = Find<DuiLib::CContainerUI>(pm, L"Container_install_success");
  customInstallButton_ = pm.FindControl(L"btn_custom_install");
  miniButton_ = pm.FindControl(L"btn_mini");
  closeButton_ = pm.FindControl(L"btn_close");
  protocolLink_ = pm.FindControl(L"btn_protocol_text");
  installButton_ = pm.FindControl(L"btn_install");
  agreementBox_ = Find<DuiLib::COptionUI>(pm, L"btn_checkbox");
  agreementText_ = pm.FindControl(L"re_read");
  // Only these five raise clicks here; the agreement box is not subscribed but read when a click
  // arrives.
  for (DuiLib::CControlUI* c : {customInstallButton_, miniButton_, closeButton_, protocolLink_, installButton_}) {
    if (c) c->OnNotify += DuiLib::MakeDelegate(this, &UI_HomePage::OnPageClick);
  }

  // What existed is recorded before PrepareWorkFolder may create it, so DropWorkFiles can later
  // remove only what this run added.
  const std::string work = qx::WorkFolderPath();
  workFolderBefore_.folder = qx::FolderExists(work);
  workFolderBefore_.codecLibrary = qx::FileExists(qx::JoinPath(work, qx::kCodecLibraryName));
  workFolderBefore_.settings = qx::FileExists(qx::JoinPath(work, qx::kSettingsFileName));
  qx::PreparedWorkFolder prepared = qx::PrepareWorkFolder();
  workFolder_ = prepared.path;
  codecLibrary_ = std::move(prepared.codecLibrary);
  regeditKeyName_ = prepared.uninstallValues.regeditKeyName;
  displayIcon_ = prepared.uninstallValues.displayIcon;
  displayName_ = prepared.uninstallValues.displayName;
  uninstallString_ = prepared.uninstallValues.uninstallString;
  // SetInstallDefaults must have been called before Create for these to take the command line's
  // choices.
  SetDefaultInstallFolder();
  SetDefaultOptions();
  return 0;
}

LRESULT UI_HomePage::OnClose(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
  // The process ends here; an install under way is undone first.
  EndRunBeforeExit();
  // wParam carries the exit code: EndRun passes it through Close, and the installing page posts
  // WM_CLOSE with it.
  const int exitCode = static_cast<int>(wParam);
  // Nobody will run this installer again to clear what it left.
  if (qx::win::Unattended() && exitCode != qx::install::kInstalled) DropWorkFiles();
  // Window-driven runs end 1 from the success page too.
  const std::wstring meaning = successPage_ && exitCode != qx::install::kInstalled
                                   ? L"installed, then the window was closed"
                                   : std::wstring(qx::install::ExitCodeMeaning(exitCode));
  // For example, a close from the success page with 1 logs "exit code 1: installed, then the
  // window was closed".
  qx::win::RunLog(L"exit code " + std::to_wstring(exitCode) + L": " + meaning);
  ::DestroyWindow(GetHWND());
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(wParam));
  handled = TRUE;
  return 0;
}

void UI_HomePage::DropWorkFiles() {
  // The folder check may have left the library loaded for the extraction.
  CExtractManager::GetInstance().ReleaseHeldLibrary();
  // Both holds on the codec library go before any file is removed, since Windows will not delete a
  // file that is held open or loaded.
  codecLibrary_.Release();
  // A folder the run created is cleared whole; otherwise only the two files this run added are
  // removed.
  if (!workFolderBefore_.folder) {
    qx::CleanWorkFolder();
    return;
  }
  if (!workFolderBefore_.codecLibrary) qx::RemoveFileFromFolder(workFolder_, qx::kCodecLibraryName);
  if (!workFolderBefore_.settings) qx::RemoveFileFromFolder(workFolder_, qx::kSettingsFileName);
}

void UI_HomePage::SetDefaultInstallFolder() {
  // An empty command-line folder means qx::DefaultInstallFolder().
  installFolder_ = defaults_.folder.empty() ? qx::DefaultInstallFolder() : defaults_.folder;
}

void UI_HomePage::SetDefaultOptions() {
  // The bools become the 0/1 ints that the pages and the install run read.
  desktopShortcut = defaults_.desktopShortcut ? 1 : 0;
  taskbar = defaults_.taskbarPin ? 1 : 0;
  autoStart = defaults_.autoStart ? 1 : 0;
}

void UI_HomePage::StartUnattended() {
  // As the home page's install button with the agreement ticked.
  installMode = 1;
  StartInstall();
}

void UI_HomePage::ShowAgreementMessage() { qx::win::ShowMessage(GetHWND(), kAgreementMessage, kCaption, MB_OK); }

bool UI_HomePage::OnPageClick(DuiLib::TNotifyUI& msg) {
  if (msg.sType != L"click") return true;
  DuiLib::CControlUI* sender = msg.pSender;
  // Read once per click: the custom page button and the install button both need it ticked, and
  // the other buttons ignore it.
  bool accepted = agreementBox_ && agreementBox_->IsSelected();
  if (sender == customInstallButton_) {
    if (!accepted) {
      ShowAgreementMessage();
      // false reports the click as refused, after the user has been told why.
      return false;
    }
    SwitchPage("UI_CustomInstall");
  } else if (sender == miniButton_) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (sender == closeButton_) {
    if (qx::win::ShowMessage(GetHWND(), kCloseQuestion, kCaption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) Close(1);
  } else if (sender == protocolLink_) {
    // Toggles the agreement text, so a second click hides it again.
    if (agreementText_) agreementText_->SetVisible(!agreementText_->IsVisible());
  } else if (sender == installButton_) {
    // Set before the agreement check, so a refused click still leaves the quick mode recorded.
    installMode = 1;
    if (!accepted) {
      ShowAgreementMessage();
      return false;
    }
    StartInstall();
  }
  return true;
}

void UI_HomePage::SwitchPage(const std::string& pageName) {
  // Without the tab layout or the home container no page can be shown, and every name is ignored.
  if (!tab_ || !homeContainer_) return;
  if (pageName == "UI_HomePage") {
    homeContainer_->SetBkImage(L"image\\bg_install_step1.bmp");
    // Tab index 0 is the home page; the custom, installing and success pages use 1, 2 and 3.
    tab_->SelectItem(0);
  } else if (pageName == "UI_CustomInstall") {
    // The custom page is made once and kept, so its boxes keep their state across a return to the
    // home page; it is filled here only on creation.
    if (!customPage_) {
      customPage_ = CreatePage<UI_CustomInstall>(this, "UI_CustomInstall");
      customPage_->ShowMainChoices();
    }
    homeContainer_->SetBkImage(L"image\\bg_install_step2.bmp");
    Host(customContainer_, customPage_->Root());
    tab_->SelectItem(1);
  } else if (pageName == "UI_Installing") {
    // A fresh installing page each time, registered with the install run before its loading timer
    // starts; the timer fires on the page's window every 2000 ms.
    installingPage_ = CreatePage<UI_Installing>(this, "UI_Installing");
    qx::install::SetCurrentMainWindow(this);
    ::SetTimer(installingPage_->GetHWND(), qx::install::TIMER_LOADING, 2000, nullptr);
    homeContainer_->SetBkImage(L"image\\bg_install_step1.bmp");
    Host(installingContainer_, installingPage_->Root());
    tab_->SelectItem(2);
  } else if (pageName == "UI_InstallSuccess") {
    // An unattended run ends here with kInstalled instead of showing the success page.
    if (qx::win::Unattended()) {
      EndRun(qx::install::kInstalled);
      return;
    }
    successPage_ = CreatePage<UI_InstallSuccess>(this, "UI_InstallSuccess");
    homeContainer_->SetBkImage(L"image\\bg_install_success.bmp");
    Host(successContainer_, successPage_->Root());
    tab_->SelectItem(3);
  }
}
