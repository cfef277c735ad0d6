// Screen readers: the window's client area as an MSAA object whose children
// are the shown page's controls (simple elements, numbered in reading order
// from 1), and the events a reader listens for. The object outlives the
// window as long as a reader holds it; then every call answers
// CO_E_OBJNOTCONNECTED.
#include <oleacc.h>

#include <algorithm>

#include "dui/dui.h"
#include "dui/focus_rules.h"

namespace DuiLib {
namespace {

// Readers keep the values of one control for a second: a bar that moves
// every few milliseconds would drown everything else.
constexpr DWORD kEventQuietMs = 1000;

HRESULT ReturnString(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool IsLink(const CControlUI* c) {
  const auto* button = dynamic_cast<const CButtonUI*>(c);
  return button && !dynamic_cast<const COptionUI*>(c) && !button->HasStateImages();
}

// The role a control plays; 0 for those a reader does not see (layouts).
LONG RoleOf(const CControlUI* c) {
  const std::wstring_view cls = c->GetClass();
  if (cls == L"Option") return ROLE_SYSTEM_CHECKBUTTON;
  if (cls == L"Button") return IsLink(c) ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_PUSHBUTTON;
  if (cls == L"Edit" || cls == L"RichEdit") return ROLE_SYSTEM_TEXT;
  if (cls == L"Progress") return ROLE_SYSTEM_PROGRESSBAR;
  if (cls == L"Label") {
    if (!c->GetText().empty()) return ROLE_SYSTEM_STATICTEXT;
    if (!c->GetBkImage().empty()) return ROLE_SYSTEM_GRAPHIC;
    return c->GetAccessibleName().empty() ? 0 : ROLE_SYSTEM_STATICTEXT;
  }
  return 0;
}

std::wstring NameOf(const CControlUI* c) {
  if (!c->GetAccessibleName().empty()) return c->GetAccessibleName();
  const std::wstring_view cls = c->GetClass();
  return cls == L"Edit" || cls == L"RichEdit" || cls == L"Progress" ? std::wstring() : c->GetText();
}

std::wstring ValueOf(const CControlUI* c) {
  const std::wstring_view cls = c->GetClass();
  if (cls == L"Edit" || cls == L"RichEdit") return c->GetText();
  if (const auto* bar = dynamic_cast<const CProgressUI*>(c)) return std::to_wstring(bar->GetPercent()) + L"%";
  return std::wstring();
}

std::wstring DefaultActionOf(const CControlUI* c) {
  if (const auto* option = dynamic_cast<const COptionUI*>(c)) return option->IsSelected() ? L"清除" : L"选中";
  switch (RoleOf(c)) {
    case ROLE_SYSTEM_PUSHBUTTON:
      return L"按下";
    case ROLE_SYSTEM_LINK:
      return L"跳转";
    default:
      return c->GetClass() == L"Edit" ? L"编辑" : L"";
  }
}

bool KeysInWindow(HWND window) {
  HWND keys = ::GetFocus();
  return keys && (keys == window || ::IsChild(window, keys));
}

}  // namespace

class CAccessibleClient : public IAccessible {
 public:
  explicit CAccessibleClient(CPaintManagerUI* manager) : manager_(manager) {}
  void Disconnect() { manager_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch: readers call the IAccessible methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return count ? S_OK : E_POINTER;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!manager_) return CO_E_OBJNOTCONNECTED;
    // The system's object for the window frame around this client area.
    using CreateStd = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    const auto create = reinterpret_cast<CreateStd>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"oleacc.dll"), "CreateStdAccessibleObject")));
    return create
               ? create(manager_->GetPaintWindow(), OBJID_WINDOW, __uuidof(IDispatch), reinterpret_cast<void**>(parent))
               : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!manager_) return CO_E_OBJNOTCONNECTED;
    *count = static_cast<LONG>(manager_->AccessibleControls().size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override {
    if (!child) return E_POINTER;
    *child = nullptr;
    CControlUI* c = nullptr;
    const HRESULT found = Resolve(id, c);
    if (FAILED(found)) return found;
    return c ? S_FALSE : E_INVALIDARG;  // children are simple elements
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override {
    return Read(
        id, name, [](const CControlUI* c) { return NameOf(c); }, [] { return std::wstring(); });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override {
    return Read(id, value, ValueOf, [] { return std::wstring(); });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* text) override {
    // An empty path box's placeholder: what the page shows in grey.
    const auto placeholder = [](const CControlUI* c) {
      const auto* edit = dynamic_cast<const CEditUI*>(c);
      return edit && edit->GetText().empty() ? edit->GetTipValue() : std::wstring();
    };
    return Read(id, text, placeholder, [] { return std::wstring(); });
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
    if (!role) return E_POINTER;
    ::VariantInit(role);
    CControlUI* c = nullptr;
    const HRESULT found = Resolve(id, c);
    if (FAILED(found)) return found;
    role->vt = VT_I4;
    role->lVal = c ? RoleOf(c) : ROLE_SYSTEM_CLIENT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override {
    if (!state) return E_POINTER;
    ::VariantInit(state);
    CControlUI* c = nullptr;
    const HRESULT found = Resolve(id, c);
    if (FAILED(found)) return found;
    HWND window = manager_->GetPaintWindow();
    LONG bits = 0;
    if (!c) {
      bits = STATE_SYSTEM_FOCUSABLE;
      if (KeysInWindow(window) && !manager_->GetFocus()) bits |= STATE_SYSTEM_FOCUSED;
      if (!::IsWindowVisible(window)) bits |= STATE_SYSTEM_INVISIBLE;
    } else {
      const bool shown = c->IsEffectivelyVisible() && ::IsWindowVisible(window);
      if (!shown) bits |= STATE_SYSTEM_INVISIBLE;
      if (!c->IsEnabled()) bits |= STATE_SYSTEM_UNAVAILABLE;
      if (shown && c->IsEnabled() && c->IsFocusable()) bits |= STATE_SYSTEM_FOCUSABLE;
      if (manager_->GetFocus() == c && KeysInWindow(window)) bits |= STATE_SYSTEM_FOCUSED;
      if (const auto* option = dynamic_cast<const COptionUI*>(c); option && option->IsSelected())
        bits |= STATE_SYSTEM_CHECKED;
      if (RoleOf(c) == ROLE_SYSTEM_LINK) bits |= STATE_SYSTEM_LINKED;
      if (c->GetClass() == L"RichEdit" || RoleOf(c) == ROLE_SYSTEM_STATICTEXT || RoleOf(c) == ROLE_SYSTEM_PROGRESSBAR)
        bits |= STATE_SYSTEM_READONLY;
    }
    state->vt = VT_I4;
    state->lVal = bits;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    if (help) *help = nullptr;
    return manager_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = -1;
    return manager_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* keys) override {
    if (keys) *keys = nullptr;
    return manager_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* id) override {
    if (!id) return E_POINTER;
    ::VariantInit(id);
    if (!manager_) return CO_E_OBJNOTCONNECTED;
    if (!KeysInWindow(manager_->GetPaintWindow())) return S_FALSE;  // VT_EMPTY: not ours
    id->vt = VT_I4;
    id->lVal = ChildIdOf(manager_->GetFocus());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* id) override {
    if (!id) return E_POINTER;
    ::VariantInit(id);
    return manager_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override {
    return Read(id, action, DefaultActionOf, [] { return std::wstring(); });
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override {
    CControlUI* c = nullptr;
    const HRESULT found = Resolve(id, c);
    if (FAILED(found)) return found;
    if (flags != SELFLAG_TAKEFOCUS || !c) return flags == SELFLAG_TAKEFOCUS ? S_OK : E_INVALIDARG;
    if (!c->IsFocusable() || !c->IsEnabled() || !c->IsEffectivelyVisible()) return E_FAIL;
    manager_->SetFocus(c);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT id) override {
    if (!x || !y || !w || !h) return E_POINTER;
    *x = *y = *w = *h = 0;
    CControlUI* c = nullptr;
    const HRESULT found = Resolve(id, c);
    if (FAILED(found)) return found;
    RECT rc;
    if (c) {
      rc = c->GetPos();
    } else {
      ::GetClientRect(manager_->GetPaintWindow(), &rc);
    }
    ::MapWindowPoints(manager_->GetPaintWindow(), nullptr, reinterpret_cast<POINT*>(&rc), 2);
    *x = rc.left;
    *y = rc.top;
    *w = rc.right - rc.left;
    *h = rc.bottom - rc.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    ::VariantInit(end);
    CControlUI* c = nullptr;
    const HRESULT found = Resolve(start, c);
    if (FAILED(found)) return found;
    const LONG count = static_cast<LONG>(manager_->AccessibleControls().size());
    LONG to = 0;
    if (!c) {
      if (direction == NAVDIR_FIRSTCHILD) to = 1;
      if (direction == NAVDIR_LASTCHILD) to = count;
    } else {
      const LONG at = ChildIdOf(c);
      if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT) to = at + 1;
      if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT) to = at - 1;
    }
    if (to < 1 || to > count) return S_FALSE;
    end->vt = VT_I4;
    end->lVal = to;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* id) override {
    if (!id) return E_POINTER;
    ::VariantInit(id);
    if (!manager_) return CO_E_OBJNOTCONNECTED;
    HWND window = manager_->GetPaintWindow();
    POINT pt = {x, y};
    ::ScreenToClient(window, &pt);
    RECT client;
    ::GetClientRect(window, &client);
    if (!::PtInRect(&client, pt)) return S_FALSE;
    // The topmost shown control there: the last drawn.
    LONG hit = CHILDID_SELF;
    const auto controls = manager_->AccessibleControls();
    for (size_t i = 0; i < controls.size(); ++i) {
      const RECT& rc = controls[i]->GetPos();
      if (controls[i]->IsEffectivelyVisible() && ::PtInRect(&rc, pt)) hit = ChildIdOf(controls[i]);
    }
    id->vt = VT_I4;
    id->lVal = hit;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
    CControlUI* c = nullptr;
    const HRESULT found = Resolve(id, c);
    if (FAILED(found)) return found;
    if (!c || DefaultActionOf(c).empty()) return DISP_E_MEMBERNOTFOUND;
    if (!c->IsEnabled() || !c->IsEffectivelyVisible()) return E_FAIL;
    // Done from the window's own loop, as a click is: the action may ask a
    // question, and the reader's call must not wait for the answer.
    ::PostMessageW(manager_->GetPaintWindow(), CPaintManagerUI::kAccessibleActionMessage, 0,
                   reinterpret_cast<LPARAM>(c));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  virtual ~CAccessibleClient() = default;

  // The control a child id names (nothing for the client itself).
  HRESULT Resolve(const VARIANT& id, CControlUI*& control) const {
    control = nullptr;
    if (!manager_) return CO_E_OBJNOTCONNECTED;
    if (id.vt != VT_I4) return E_INVALIDARG;
    if (id.lVal == CHILDID_SELF) return S_OK;
    const auto controls = manager_->AccessibleControls();
    if (id.lVal < 1 || id.lVal > static_cast<LONG>(controls.size())) return E_INVALIDARG;
    control = controls[static_cast<size_t>(id.lVal - 1)];
    return S_OK;
  }
  LONG ChildIdOf(const CControlUI* c) const {
    if (!c || !manager_) return CHILDID_SELF;
    const auto controls = manager_->AccessibleControls();
    const auto it = std::find(controls.begin(), controls.end(), c);
    return it == controls.end() ? CHILDID_SELF : static_cast<LONG>(it - controls.begin()) + 1;
  }
  template <class OfControl, class OfSelf>
  HRESULT Read(const VARIANT& id, BSTR* out, OfControl ofControl, OfSelf ofSelf) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    CControlUI* c = nullptr;
    const HRESULT found = Resolve(id, c);
    if (FAILED(found)) return found;
    return ReturnString(c ? ofControl(c) : ofSelf(), out);
  }

  CPaintManagerUI* manager_;
  LONG refs_ = 1;
};

std::vector<CControlUI*> CPaintManagerUI::AccessibleControls() const {
  std::vector<CControlUI*> controls;
  if (!root_ || root_->GetManager() != this) return controls;
  // The shown page's controls, hidden ones too (a reader hears them as
  // invisible), in reading order.
  root_->ForEach([&](CControlUI* c) {
    if (RoleOf(c) != 0 && (!c->GetParent() || c->GetParent()->IsEffectivelyVisible())) controls.push_back(c);
  });
  std::vector<qx::dui::Rect> rects;
  for (const CControlUI* c : controls) {
    const RECT& rc = c->GetPos();
    rects.push_back({rc.left, rc.top, rc.right, rc.bottom});
  }
  std::vector<CControlUI*> ordered;
  for (int i : qx::dui::ReadingOrder(rects)) ordered.push_back(controls[static_cast<size_t>(i)]);
  return ordered;
}

void CPaintManagerUI::NotifyAccessible(DWORD event, CControlUI* control, bool throttled) {
  // A hidden page window's tree is not the one a reader sees.
  if (!window_ || !::IsWindowVisible(window_) || !root_ || root_->GetManager() != this) return;
  LONG child = CHILDID_SELF;
  if (control) {
    const auto controls = AccessibleControls();
    const auto it = std::find(controls.begin(), controls.end(), control);
    if (it == controls.end()) return;  // on no page a reader sees
    child = static_cast<LONG>(it - controls.begin()) + 1;
    if (throttled) {
      const DWORD now = ::GetTickCount();
      auto [last, first] = eventTimes_.try_emplace({control, event}, now);
      if (!first && now - last->second < kEventQuietMs) return;
      last->second = now;
    }
  }
  if (event == EVENT_OBJECT_FOCUS && !KeysInWindow(window_)) return;
  ::NotifyWinEvent(event, window_, OBJID_CLIENT, child);
}

LRESULT CPaintManagerUI::AnswerGetObject(WPARAM wParam, LPARAM lParam) {
  if (static_cast<LONG>(lParam) != OBJID_CLIENT) return 0;
  // Loaded on first use: a reader asks, the installer alone never does.
  static const auto answer = [] {
    using Fn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
    HMODULE oleacc = ::LoadLibraryW(L"oleacc.dll");  // cppcheck-suppress leakNoVarFunctionCall
    return oleacc ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(oleacc, "LresultFromObject")))
                  : nullptr;
  }();
  if (!answer) return 0;
  // The object is handed over through COM: this thread joins an apartment
  // once, for the rest of the run (a later join elsewhere only counts up).
  static const bool joined = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  (void)joined;
  if (!accessible_) accessible_ = new CAccessibleClient(this);
  return answer(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(accessible_));
}

void CPaintManagerUI::DisconnectAccessible() {
  if (!accessible_) return;
  accessible_->Disconnect();
  accessible_->Release();
  accessible_ = nullptr;
}

void CPaintManagerUI::RunAccessibleAction(CControlUI* control) {
  // Gone or hidden since the reader asked: nothing to do.
  const auto controls = AccessibleControls();
  if (std::find(controls.begin(), controls.end(), control) == controls.end()) return;
  if (control->IsEnabled() && control->IsEffectivelyVisible()) control->Activate();
}

}  // namespace DuiLib
