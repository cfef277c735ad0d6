// Native windows under the pages: creation, the modal loop, centring, and
// the page base class with its default message handling.
#include "dui/dui.h"
#include "win/window_dpi.h"

namespace DuiLib {

namespace {
bool g_layered = false;
}

bool CWndShadow::Initialize(HINSTANCE instance) {
  auto update = ::GetProcAddress(::GetModuleHandleA("USER32.DLL"), "UpdateLayeredWindow");
  if (!update) return false;
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = CS_VREDRAW | CS_HREDRAW;
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "DuiShadowWnd";
  // An already registered class counts as success, so Initialize may run more than once.
  if (!::RegisterClassExA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  g_layered = true;
  return true;
}

bool CWndShadow::IsLayeredSupported() { return g_layered; }

// ---------------------------------------------------------------- CWindowWnd

HWND CWindowWnd::Create(HWND parent, const char* name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                        HMENU menu) {
  WNDCLASSA wc = {};
  wc.style = GetClassStyle();
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = GetWindowClassName();
  // Registration runs on every Create. An existing class of the same name is reused, and it keeps
  // the style and procedure it was first registered with.
  if (!::RegisterClassA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  // `this` travels in the create parameters so WindowProc can bind the object at WM_NCCREATE.
  return ::CreateWindowExA(exStyle, GetWindowClassName(), name, style, x, y, cx, cy, parent, menu,
                           CPaintManagerUI::GetInstance(), this);
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (msg == WM_NCCREATE) {
    self = static_cast<CWindowWnd*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->window_ = hwnd;
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  }
  // Messages that arrive before WM_NCCREATE, or after WM_NCDESTROY, find no object and get default
  // handling.
  if (!self) return ::DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // The object sees WM_NCDESTROY first. It is then unbound from the window before
    // OnFinalMessage, the last call it gets through this procedure.
    LRESULT result = self->HandleMessage(msg, wParam, lParam);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    self->OnFinalMessage(hwnd);
    return result;
  }
  return self->HandleMessage(msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcA(window_, msg, wParam, lParam);
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (!::IsWindow(window_)) return;
  ::ShowWindow(window_, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
  ::ShowWindow(window_, SW_SHOWNORMAL);
  return RunModalLoop();
}

UINT CWindowWnd::RunModalLoop() {
  UINT result = 0;
  // The owner stays disabled for as long as the loop runs, so input goes only to this window.
  HWND owner = ::GetWindow(window_, GW_OWNER);
  if (owner) ::EnableWindow(owner, FALSE);
  MSG msg = {};
  // The loop ends when this window is destroyed, or when GetMessageA returns 0 on WM_QUIT. It
  // pumps messages for every window of the thread.
  while (::IsWindow(window_) && ::GetMessageA(&msg, nullptr, 0, 0)) {
    // Only a posted WM_CLOSE, the kind Close sends, is seen here. Its wParam becomes the result,
    // and the owner is enabled before dispatch, which may destroy the window.
    if (msg.hwnd == window_ && msg.message == WM_CLOSE) {
      result = static_cast<UINT>(msg.wParam);
      if (owner) ::EnableWindow(owner, TRUE);
    }
    // The paint manager gets each message first; only the ones it does not take are translated and
    // dispatched.
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  if (owner) ::EnableWindow(owner, TRUE);
  // A WM_QUIT that ended the loop is posted again, so the outer message loop ends too.
  if (msg.message == WM_QUIT) ::PostQuitMessage(static_cast<int>(msg.wParam));
  return result;
}

void CWindowWnd::Close(UINT ret) {
  if (::IsWindow(window_)) ::PostMessageA(window_, WM_CLOSE, ret, 0);
}

void CWindowWnd::CenterWindow() {
  RECT window;
  ::GetWindowRect(window_, &window);
  HWND owner = ::GetWindow(window_, GW_OWNER);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoA(::MonitorFromWindow(owner ? owner : window_, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT area = monitor.rcWork;
  RECT center = area;
  // The window is centred over the owner, unless there is none or it is minimized; then it is
  // centred over the work area of the monitor chosen above.
  if (owner && !::IsIconic(owner)) ::GetWindowRect(owner, &center);
  int w = window.right - window.left, h = window.bottom - window.top;
  int x = (center.left + center.right) / 2 - w / 2;
  int y = (center.top + center.bottom) / 2 - h / 2;
  // Clamping keeps the window inside the work area. With a work area from 0 to 1920, an 800-wide
  // window centred on an owner spanning 1500 to 2100 gets x = 1400. That overflows the right edge,
  // so x becomes 1120.
  if (x < area.left) {
    x = area.left;
  } else if (x + w > area.right) {
    x = area.right - w;
  }
  if (y < area.top) {
    y = area.top;
  } else if (y + h > area.bottom) {
    y = area.bottom - h;
  }
  ::SetWindowPos(window_, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(window_, msg, wParam, lParam);
}

// ------------------------------------------------------------ WindowImplBase

void WindowImplBase::Notify(TNotifyUI& msg) {
  if (msg.sType == L"click") OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"closebtn") {
    Close(1);
  } else if (name == L"minbtn") {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == L"maxbtn") {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == L"restorebtn") {
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

LRESULT WindowImplBase::MessageHandler(UINT msg, WPARAM wParam, LPARAM, bool& handled) {
  // Escape and Return go to ResponseDefaultKeyEvent, and the key counts as handled only when it
  // returns nonzero. By default, Return passes on.
  if (msg == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
    LRESULT result = ResponseDefaultKeyEvent(wParam);
    handled = result != FALSE;
    return result;
  }
  return 0;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_ESCAPE) {
    Close(1);
    return TRUE;
  }
  return FALSE;
}

void WindowImplBase::OnFinalMessage(HWND) {
  paintManager_.RemovePreMessageFilter(this);
  paintManager_.RemoveNotifier(this);
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
  // The message is left unhandled, so the paint manager and then default handling see it; for
  // WM_CLOSE, the default destroys the window.
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
  // Marked handled unless the window is minimized, so default non-client handling runs only for a
  // minimized window. TRUE on deactivation lets the change go ahead.
  if (::IsIconic(window_)) handled = FALSE;
  return wParam == 0 ? TRUE : FALSE;
}

// Returning 0 while marked handled takes no frame from the client area.
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&) {
  POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ::ScreenToClient(window_, &pt);
  RECT client;
  ::GetClientRect(window_, &client);
  // The caption rect's left and right are insets from the client edges; its top and bottom are
  // measured from the client top.
  const RECT caption = paintManager_.ToPixels(paintManager_.GetCaptionRect());
  if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
      pt.y < caption.bottom) {
    CControlUI* root = paintManager_.GetRoot();
    CControlUI* hit = root ? root->FindControlAt(pt) : nullptr;
    // Points in the caption band that are not over any control drag the window. All other points,
    // including controls inside the band, are client area.
    if (!hit) return HTCAPTION;
  }
  return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& handled) {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoA(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  // Position is relative to the monitor's origin and size is the work area, so a maximized window
  // leaves the taskbar uncovered. For example, a 1920x1080 monitor with a 40-pixel taskbar at the
  // bottom gives position 0,0 and size 1920x1040.
  info->ptMaxPosition = {monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top};
  info->ptMaxSize = {monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top};
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
  // The system uses the low four bits of a system command, so they are masked off.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    // Close from the system menu or Alt+F4 goes through WM_CLOSE now, and so through OnClose.
    SendMessage(WM_CLOSE, 0, 0);
    return 0;
  }
  handled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  LONG style = ::GetWindowLongA(window_, GWL_STYLE);
  style = (style & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  ::SetWindowLongA(window_, GWL_STYLE, style);
  // The frame change makes the stripped caption style and WM_NCCALCSIZE take effect at the current
  // client size.
  RECT rc;
  ::GetClientRect(window_, &rc);
  // Never an activation: a hidden page window that became active would
  // take the keyboard from the window the user sees.
  ::SetWindowPos(window_, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  paintManager_.Init(window_);
  paintManager_.AddPreMessageFilter(this);
  // A resource path that was set earlier is kept; otherwise it becomes the program's folder plus
  // the page's skin folder.
  if (CPaintManagerUI::GetResourcePath().empty())
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + GetSkinFolder());
  CDialogBuilder builder;
  CControlUI* root = builder.Create(GetSkinFile(), this, &paintManager_);
  paintManager_.AttachDialog(root);
  // Notifications are enabled only after the control tree is attached. InitWindow runs last, when
  // every control of the skin exists.
  paintManager_.AddNotifier(this);
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnDpiChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  const auto* suggested = reinterpret_cast<const RECT*>(lParam);
  // The new DPI is the high word of wParam. It is set before the move, so the resize lays out at
  // the new scale.
  paintManager_.SetDpi(HIWORD(wParam));
  ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  BOOL handled = TRUE;
  switch (msg) {
    case WM_CREATE:
      result = OnCreate(msg, wParam, lParam, handled);
      break;
    case WM_CLOSE:
      result = OnClose(msg, wParam, lParam, handled);
      break;
    case WM_DESTROY:
      result = OnDestroy(msg, wParam, lParam, handled);
      break;
    case WM_NCACTIVATE:
      result = OnNcActivate(msg, wParam, lParam, handled);
      break;
    case WM_NCCALCSIZE:
      result = OnNcCalcSize(msg, wParam, lParam, handled);
      break;
    case WM_NCPAINT:
      result = OnNcPaint(msg, wParam, lParam, handled);
      break;
    case WM_NCHITTEST:
      result = OnNcHitTest(msg, wParam, lParam, handled);
      break;
    case WM_GETMINMAXINFO:
      result = OnGetMinMaxInfo(msg, wParam, lParam, handled);
      break;
    case WM_SYSCOMMAND:
      result = OnSysCommand(msg, wParam, lParam, handled);
      break;
    case qx::win::kDpiChangedMessage:
      result = OnDpiChanged(msg, wParam, lParam, handled);
      break;
    default:
      handled = FALSE;
      break;
  }
  if (handled) return result;
  // Unhandled messages go to the paint manager, then to DefWindowProcA through the base class.
  if (paintManager_.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

}  // namespace DuiLib
