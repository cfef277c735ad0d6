// The layer's keyboard and its screen-reader object in a real window: what
// Tab skips, what Space and Enter do, what the ring follows, and an object
// a reader holds after its control hid or its window went.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>

#include "dui/dui.h"
#include "temp_folder.h"
#include "win/com.h"

namespace {

using qx::test::TempFolder;
using qx::test::WriteFile;

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="200,100">
  <VerticalLayout>
    <Button name="icon" float="true" pos="150,5,0,0" width="20" height="15" accessiblename="关闭" normalimage="pic.bmp" />
    <Option name="opt" float="true" pos="10,40,0,0" width="15" height="15" text="选项" textpadding="20,0,-60,0"
            normalimage="pic.bmp" />
    <Button name="link" float="true" pos="100,40,0,0" width="60" height="15" text="链接" />
    <Button name="off" float="true" pos="10,70,0,0" width="40" height="20" text="停用" normalimage="pic.bmp"
            enabled="false" />
    <Progress name="bar" float="true" pos="60,75,0,0" width="100" height="10" max="200" value="50"
              accessiblename="进度" />
  </VerticalLayout>
</Window>)";

class AccessWindow : public DuiLib::WindowImplBase {
 public:
  int clicks = 0;
  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType == L"click") ++clicks;
  }

 protected:
  const char* GetWindowClassName() const override { return "QxAccessTest"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"access.xml"; }
  // Escape stays with the test.
  LRESULT ResponseDefaultKeyEvent(WPARAM) override { return FALSE; }
};

class LayerKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(skin_ / "access.xml", kLayout);
    DuiLib::CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    DuiLib::CPaintManagerUI::SetResourcePath(std::wstring(skin_.Path().begin(), skin_.Path().end()) + L"\\");
    ASSERT_TRUE(window_.Create(nullptr, "access", WS_POPUP, 0, 10, 10, 200, 100));
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::SetForegroundWindow(window_);
    ::SetFocus(window_);
    Pump();
  }
  void TearDown() override {
    if (::IsWindow(window_)) ::DestroyWindow(window_);
  }
  static void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  }
  // A key as the modal loop hands it to the layer first.
  bool Key(WPARAM key, bool shift = false) {
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(state);
    MSG msg = {window_, WM_KEYDOWN, key, 1, 0, {0, 0}};
    const bool used = DuiLib::CPaintManagerUI::TranslateMessage(&msg);
    state[VK_SHIFT] = 0;
    ::SetKeyboardState(state);
    return used;
  }
  std::wstring Focused() {
    DuiLib::CControlUI* focus = window_.PaintManager().GetFocus();
    return focus ? focus->GetName() : L"";
  }
  DuiLib::CControlUI* Find(const wchar_t* name) { return window_.PaintManager().FindControl(name); }

  TempFolder skin_{"dui-access"};
  AccessWindow window_;
};

TEST_F(LayerKeys, TabSkipsWhatCannotTakeTheFocusAndSpaceActsOnce) {
  EXPECT_FALSE(Key(VK_RETURN));  // nothing focused: the key is not the layer's
  EXPECT_EQ(window_.clicks, 0);
  EXPECT_FALSE(window_.PaintManager().ShowsFocusRing());
  EXPECT_TRUE(Key(VK_TAB));
  EXPECT_EQ(Focused(), L"icon");
  EXPECT_TRUE(window_.PaintManager().ShowsFocusRing());
  Key(VK_TAB);
  EXPECT_EQ(Focused(), L"opt");
  Key(VK_TAB);
  EXPECT_EQ(Focused(), L"link");
  Key(VK_TAB);  // the disabled button and the bar are passed over
  EXPECT_EQ(Focused(), L"icon");
  Key(VK_TAB, true);
  EXPECT_EQ(Focused(), L"link");
  Key(VK_TAB, true);
  auto* option = dynamic_cast<DuiLib::COptionUI*>(Find(L"opt"));
  ASSERT_NE(option, nullptr);
  EXPECT_TRUE(Key(VK_SPACE));
  EXPECT_TRUE(option->IsSelected());
  EXPECT_EQ(window_.clicks, 1);
  // A held Space repeats nothing.
  MSG held = {window_, WM_KEYDOWN, VK_SPACE, 1 | (1 << 30), 0, {0, 0}};
  EXPECT_FALSE(DuiLib::CPaintManagerUI::TranslateMessage(&held));
  EXPECT_TRUE(option->IsSelected());
  // Disabled under the focus: it keeps its place, Enter does nothing there.
  option->SetEnabled(false);
  EXPECT_FALSE(Key(VK_RETURN));
  Key(VK_TAB);
  EXPECT_EQ(Focused(), L"link");
  // A click takes the focus and hides the ring; hidden, a control loses it.
  window_.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(15, 45));
  window_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(15, 45));
  EXPECT_FALSE(window_.PaintManager().ShowsFocusRing());
  Find(L"link")->SetVisible(false);
  EXPECT_EQ(Focused(), L"");
}

VARIANT Child(LONG id) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::wstring Name(IAccessible* acc, LONG id) {
  BSTR name = nullptr;
  if (FAILED(acc->get_accName(Child(id), &name)) || !name) return L"";
  std::wstring out(name);
  ::SysFreeString(name);
  return out;
}

LONG Number(IAccessible* acc, LONG id, bool role) {
  VARIANT v;
  const HRESULT hr = role ? acc->get_accRole(Child(id), &v) : acc->get_accState(Child(id), &v);
  return SUCCEEDED(hr) && v.vt == VT_I4 ? v.lVal : -1;
}

TEST_F(LayerKeys, AReaderSeesEachControlAndAStaleObjectAnswersCleanly) {
  qx::win::ScopedCoInitialize com;
  qx::win::ComPtr<IAccessible> acc;
  ASSERT_EQ(::AccessibleObjectFromWindow(window_, OBJID_CLIENT, __uuidof(IAccessible), acc.ReceiveVoid()), S_OK);
  LONG count = 0;
  ASSERT_EQ(acc->get_accChildCount(&count), S_OK);
  ASSERT_EQ(count, 5);
  // Reading order: the icon-only button first, named by its attribute.
  EXPECT_EQ(Name(acc.Get(), 1), L"关闭");
  EXPECT_EQ(Number(acc.Get(), 1, true), ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_EQ(Name(acc.Get(), 2), L"选项");
  EXPECT_EQ(Number(acc.Get(), 2, true), ROLE_SYSTEM_CHECKBUTTON);
  EXPECT_EQ(Number(acc.Get(), 3, true), ROLE_SYSTEM_LINK);
  EXPECT_EQ(Number(acc.Get(), 4, false) & STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(Number(acc.Get(), 4, false) & STATE_SYSTEM_FOCUSABLE, 0);
  BSTR value = nullptr;
  ASSERT_EQ(acc->get_accValue(Child(5), &value), S_OK);
  EXPECT_EQ(std::wstring(value), L"25%");
  ::SysFreeString(value);
  LONG x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(acc->accLocation(&x, &y, &w, &h, Child(2)), S_OK);
  POINT origin = {0, 0};  // in screen pixels
  ::ClientToScreen(window_, &origin);
  EXPECT_EQ(x, origin.x + 10);
  EXPECT_EQ(y, origin.y + 40);
  EXPECT_EQ(w, 15);
  EXPECT_EQ(acc->get_accName(Child(6), &value), E_INVALIDARG);

  // The default action runs from the window's loop, as a click.
  ASSERT_EQ(acc->accDoDefaultAction(Child(2)), S_OK);
  Pump();
  EXPECT_EQ(Number(acc.Get(), 2, false) & STATE_SYSTEM_CHECKED, STATE_SYSTEM_CHECKED);
  EXPECT_EQ(acc->accDoDefaultAction(Child(4)), E_FAIL);  // disabled
  // Asked for, then hidden before the loop came to it: nothing happens.
  ASSERT_EQ(acc->accDoDefaultAction(Child(2)), S_OK);
  Find(L"opt")->SetVisible(false);
  Pump();
  EXPECT_TRUE(dynamic_cast<DuiLib::COptionUI*>(Find(L"opt"))->IsSelected());
  EXPECT_EQ(Number(acc.Get(), 2, false) & STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_INVISIBLE);

  // The window gone, the object the reader still holds answers, cleanly.
  ::DestroyWindow(window_);
  EXPECT_EQ(acc->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(acc->get_accName(Child(1), &value), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(acc->accDoDefaultAction(Child(1)), CO_E_OBJNOTCONNECTED);
  VARIANT focus;
  EXPECT_EQ(acc->get_accFocus(&focus), CO_E_OBJNOTCONNECTED);
}

}  // namespace
