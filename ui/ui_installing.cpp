/*
 * Shows the install progress and turns the install run's timers and posted messages into page
 * updates. HandleMessage routes the loading, status and step timers, progress percentages, the end
 * of the prerequisite setup and extraction failures. It then passes every message on to the hosted
 * page base. OnProgress starts the post-extraction steps once, at 100 percent. OnExtractFailed
 * rolls back the install or finishes its steps, tells the user, and closes the main window with an
 * exit code.
 */
#include "install/exit_codes.h"
#include "install/install_rules.h"
#include "install/install_run.h"
#include "install/messages.h"
#include "payload/extract_worker.h"
#include "system/disk_figures.h"
#include "ui/ui_home_page.h"
#include "ui/ui_pages.h"
#include "win/run_log.h"
#include "win/text_convert.h"
#include "win/unattended.h"

namespace {

// Touched on the main thread only.
int g_loadingFrame = 0;
// Never reset, so a newly created installing page goes on from the frame the previous one reached.
int g_statusFrame = 0;

}  // namespace

LRESULT UI_Installing::OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
  WindowImplBase::OnCreate(msg, wParam, lParam, handled);
  auto& pm = paintManager_;
  root_ = pm.FindControl(L"root");
  closeButton_ = pm.FindControl(L"btn_close");
  miniButton_ = pm.FindControl(L"btn_mini");
  loading_ = dynamic_cast<DuiLib::CLabelUI*>(pm.FindControl(L"l_loading"));
  percent_ = dynamic_cast<DuiLib::CLabelUI*>(pm.FindControl(L"l_percent"));
  status_ = dynamic_cast<DuiLib::CLabelUI*>(pm.FindControl(L"l_installing"));
  progress_ = dynamic_cast<DuiLib::CProgressUI*>(pm.FindControl(L"p_progress"));
  // The progress bar is subscribed too, but OnPageClick acts only on the minimise button.
  for (DuiLib::CControlUI* c : {closeButton_, miniButton_, static_cast<DuiLib::CControlUI*>(progress_)}) {
    if (c) c->OnNotify += DuiLib::MakeDelegate(this, &UI_Installing::OnPageClick);
  }
  return 0;
}

LRESULT UI_Installing::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
  ::DestroyWindow(GetHWND());
  handled = TRUE;
  return 0;
}

bool UI_Installing::OnPageClick(DuiLib::TNotifyUI& msg) {
  // The close button is disabled while installing; only minimise acts.
  if (msg.sType == L"click" && main_ && msg.pSender == miniButton_)
    ::SendMessageA(main_->GetHWND(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  return true;
}

LRESULT UI_Installing::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  using namespace qx::install;
  if (msg == WM_TIMER && wParam == TIMER_LOADING) {
    if (loading_) loading_->SetBkImage(L"image\\" + NextLoadingFrame(g_loadingFrame));
  } else if (msg == WM_TIMER && wParam == TIMER_VMWARE_STATUS) {
    if (status_) status_->SetText(NextVMwareStatus(g_statusFrame));
  } else if (msg == WM_TIMER && wParam == TIMER_INSTALL_STEP) {
    steps_.OnTimer(GetHWND());
  } else if (msg == WM_INSTALL_PROGRESS) {
    OnProgress(static_cast<int>(wParam));
  } else if (msg == WM_VMWARE_SETUP_DONE) {
    FinishAfterPrerequisite();
  } else if (msg == WM_EXTRACT_FAILED) {
    // wParam is read back as a signed number, so a negative failure code keeps its sign.
    OnExtractFailed(static_cast<int>(static_cast<INT_PTR>(wParam)));
  }
  // Every message, whether handled here or not, also reaches the base class, so focus still goes
  // to the main window.
  return HostedPageBase::HandleMessage(msg, wParam, lParam);
}

void UI_Installing::OnProgress(int percent) {
  if (progress_) progress_->SetValue(percent);
  if (percent_) percent_->SetText(qx::install::PercentText(percent));
  // The flag makes a repeated 100 start the post-extraction steps only once.
  if (percent == 100 && !qx::install::PostExtractionStarted()) {
    qx::install::MarkPostExtractionStarted();
    RunPostExtraction();
  }
}

void UI_Installing::OnExtractFailed(int code) {
  qx::win::RunLogF("extraction: failed with result %d", code);
  bool earlierKept = false;
  if (main_ && main_->Transaction().Active()) {
    // Undone first: the earlier install is back before the user reads why.
    qx::payload::StopExtractWorker(30000);
    // The worker has had up to 30000 ms to stop; pending steps are then dropped, and RollBack
    // reports whether the earlier install was restored.
    steps_.Clear(GetHWND());
    earlierKept = main_->Transaction().RollBack();
  } else {
    // A failure after the new install stood still finds it registered.
    steps_.RunAllNow(GetHWND());
  }
  // The install folder's drive goes into the failure text; without a main window it is empty.
  const std::wstring drive = main_ ? qx::win::AnsiToWide(qx::DriveOfPath(main_->GetInstallFolder())) : L"";
  qx::win::ShowMessage(nullptr, qx::install::ExtractFailureText(code, earlierKept, drive), L"岚舟模拟器 安装", MB_OK);
  if (earlierKept) qx::win::RunLog(L"earlier install: put back");
  // Unattended runs report the extraction's own exit code; a run with a window ends as cancelled.
  const int exitCode = qx::win::Unattended() ? qx::install::ExitCodeForExtraction(code) : qx::install::kCancelled;
  // Posted, so the close runs after this handler returns; the main window's OnClose takes wParam
  // as the exit code.
  if (main_ && ::IsWindow(main_->GetHWND())) ::PostMessageA(main_->GetHWND(), WM_CLOSE, exitCode, 0);
}
