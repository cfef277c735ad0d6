#include "ui/hosted_page.h"

#include "ui/ui_home_page.h"

LRESULT HostedPageBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A hidden window that takes the focus would swallow every key.
  if (msg == WM_SETFOCUS && main_ && ::IsWindow(main_->GetHWND())) {
    ::SetFocus(main_->GetHWND());
    return 0;
  }
  return WindowImplBase::HandleMessage(msg, wParam, lParam);
}

LRESULT HostedPageBase::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_ESCAPE && main_) {
    main_->Close(1);
    return TRUE;
  }
  return WindowImplBase::ResponseDefaultKeyEvent(wParam);
}
