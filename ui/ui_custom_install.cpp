/*
 * Shows the custom install page: the install folder, a folder picker and three option boxes, drawn
 * inside the main window. OnCreate looks the controls up in the skin and routes their clicks
 * through OnPageClick. ShowMainChoices copies the main window's folder and options into the page.
 * The install button copies the options back into the main window's public fields before starting
 * the install there. The folder itself lives in UI_HomePage and is set there on each browse, so
 * the return button resets the main window and then redraws the page from it.
 */
#include "app/install_folder.h"
#include "ui/ui_home_page.h"
#include "ui/ui_pages.h"
#include "win/text_convert.h"
#include "win/unattended.h"

namespace {

constexpr wchar_t kCaption[] = L"岚舟模拟器 安装";
constexpr wchar_t kCloseQuestion[] = L"模拟器正在安装，\n确定要关闭模拟器吗?";
constexpr wchar_t kChinesePathRefusal[] = L"岚舟模拟器不支持中文路径安装，请重新选择路径!";

}  // namespace

LRESULT UI_CustomInstall::OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
  WindowImplBase::OnCreate(msg, wParam, lParam, handled);
  auto& pm = paintManager_;
  root_ = pm.FindControl(L"root");
  returnButton_ = pm.FindControl(L"btn_return");
  closeButton_ = pm.FindControl(L"btn_close");
  miniButton_ = pm.FindControl(L"btn_mini");
  installButton_ = pm.FindControl(L"btn_install");
  browseButton_ = pm.FindControl(L"btn_browser");
  shortcutOption_ = dynamic_cast<DuiLib::COptionUI*>(pm.FindControl(L"btn_cb_shortcut"));
  taskbarOption_ = dynamic_cast<DuiLib::COptionUI*>(pm.FindControl(L"btn_cb_Launchbar"));
  infoLabel_ = pm.FindControl(L"l_info");
  autoStartOption_ = dynamic_cast<DuiLib::COptionUI*>(pm.FindControl(L"btn_cb_autorun"));
  pathBox_ = pm.FindControl(L"edit_path");
  // Controls the skin lacks come back null and are skipped, so a missing one only loses its
  // clicks.
  for (DuiLib::CControlUI* c :
       {returnButton_, closeButton_, miniButton_, installButton_, browseButton_,
        static_cast<DuiLib::CControlUI*>(shortcutOption_), static_cast<DuiLib::CControlUI*>(taskbarOption_), infoLabel_,
        static_cast<DuiLib::CControlUI*>(autoStartOption_), pathBox_}) {
    if (c) c->OnNotify += DuiLib::MakeDelegate(this, &UI_CustomInstall::OnPageClick);
  }
  // On 64-bit Windows the box stays empty and shows its grey placeholder.
  if (pathBox_ && !qx::RunsUnderWow64()) pathBox_->SetText(L"C:\\Program Files\\QXSimulator");
  return 0;
}

// A box is selected when the main window's int flag is non-zero; for example, taskbar 0 clears the
// taskbar box.
void UI_CustomInstall::ShowMainChoices() {
  if (!main_) return;
  // A folder named on the command line shows in place of the default.
  if (pathBox_ && main_->GetInstallFolder() != qx::DefaultInstallFolder())
    pathBox_->SetText(qx::win::AnsiToWide(main_->GetInstallFolder()));
  if (shortcutOption_) shortcutOption_->Selected(main_->desktopShortcut != 0);
  if (taskbarOption_) taskbarOption_->Selected(main_->taskbar != 0);
  if (autoStartOption_) autoStartOption_->Selected(main_->autoStart != 0);
}

// Destroys only this page's window; setting handled keeps the base class from handling the close
// itself.
LRESULT UI_CustomInstall::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
  ::DestroyWindow(GetHWND());
  handled = TRUE;
  return 0;
}

void UI_CustomInstall::SetInfoText(const std::wstring& text) {
  if (infoLabel_) infoLabel_->SetText(text);
}

bool UI_CustomInstall::OnPageClick(DuiLib::TNotifyUI& msg) {
  // Notifications other than clicks, and clicks on a page not yet tied to the main window, are
  // passed over with true.
  if (msg.sType != L"click" || !main_) return true;
  DuiLib::CControlUI* sender = msg.pSender;
  if (sender == returnButton_) {
    main_->SetDefaultOptions();
    main_->SetDefaultInstallFolder();
    ShowMainChoices();
    // ShowMainChoices leaves the box alone when the folder equals the default, so the restored
    // default is written here.
    if (pathBox_) pathBox_->SetText(qx::win::AnsiToWide(main_->GetInstallFolder()));
    SetInfoText(L"");
    main_->SwitchPage("UI_HomePage");
  } else if (sender == miniButton_) {
    ::SendMessageA(main_->GetHWND(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (sender == closeButton_) {
    if (qx::win::ShowMessage(main_->GetHWND(), kCloseQuestion, kCaption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
      main_->Close(1);
  } else if (sender == browseButton_) {
    SetInfoText(L"");
    // A dialog choice that yields no folder leaves both the box and the main window's folder as
    // they were.
    if (auto folder = qx::FolderFromDialogChoice(qx::AskForFolder())) {
      if (pathBox_) pathBox_->SetText(qx::win::AnsiToWide(*folder));
      main_->SetInstallFolder(*folder);
    }
  } else if (sender == installButton_) {
    // The options are stored before the path check, so a refused click still leaves them in the
    // main window.
    main_->desktopShortcut = shortcutOption_ && shortcutOption_->IsSelected() ? 1 : 0;
    main_->taskbar = taskbarOption_ && taskbarOption_->IsSelected() ? 1 : 0;
    main_->autoStart = autoStartOption_ && autoStartOption_->IsSelected() ? 1 : 0;
    // 2 marks the run as started from this page, as opposed to 1 for the home page's quick
    // install.
    main_->installMode = 2;
    if (qx::ContainsChineseCharacters(main_->GetInstallFolder())) {
      // The refusal shows in the info line and returns false; browsing again clears the line.
      SetInfoText(kChinesePathRefusal);
      return false;
    }
    main_->StartInstall();
  }
  return true;
}
