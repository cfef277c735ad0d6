/*
 * Shows the success page and handles its three buttons. Close and Open both clear the work folder
 * and end the run through the main window with exit code 1. Open first starts the installed
 * program, whose path is built from the install folder and the display icon name.
 */
#include <windows.h>

#include <shellapi.h>

#include "app/install_folder.h"
#include "app/work_folder.h"
#include "core/path.h"
#include "ui/ui_home_page.h"
#include "ui/ui_pages.h"

LRESULT UI_InstallSuccess::OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
  WindowImplBase::OnCreate(msg, wParam, lParam, handled);
  auto& pm = paintManager_;
  root_ = pm.FindControl(L"root");
  closeButton_ = pm.FindControl(L"btn_close");
  miniButton_ = pm.FindControl(L"btn_mini");
  openButton_ = pm.FindControl(L"btn_Open");
  // Controls missing from the skin are skipped.
  for (DuiLib::CControlUI* c : {closeButton_, miniButton_, openButton_}) {
    if (c) c->OnNotify += DuiLib::MakeDelegate(this, &UI_InstallSuccess::OnPageClick);
  }
  return 0;
}

LRESULT UI_InstallSuccess::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
  ::DestroyWindow(GetHWND());
  handled = TRUE;
  return 0;
}

bool UI_InstallSuccess::OnPageClick(DuiLib::TNotifyUI& msg) {
  if (msg.sType != L"click" || !main_) return true;
  if (msg.pSender == miniButton_) {
    ::SendMessageA(main_->GetHWND(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (msg.pSender == closeButton_ || msg.pSender == openButton_) {
    // Cleared on both buttons, before the launch and before the close.
    qx::CleanWorkFolder();
    if (msg.pSender == openButton_) {
      const std::wstring program = qx::InstallItemPath(main_->GetInstallFolder(), main_->GetDisplayIcon());
      // In its own folder, not in the one the installer was started from.
      const std::wstring folder = qx::ParentFolder(program);
      ::ShellExecuteW(nullptr, L"open", program.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
    }
    // Exit code 1 with the success page present is logged by the main window as installed, then
    // closed.
    main_->Close(1);
  }
  return true;
}
