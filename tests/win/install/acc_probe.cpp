// acc_probe: a screen reader's view of a window, through the system's
// accessibility API only (as a reader in another process gets it). Prints
// UTF-8 lines for the scenario scripts.
//   tree TITLE              the client object, then one line per child:
//                           "N role|name|value|states|x,y,w,h" (client
//                           pixels); last a line on navigation and hit tests
//   do TITLE NAME           the default action of the first shown child so
//                           named (exit 1: none, 2: refused)
//   focus TITLE             the name of the focused child ("client": none)
//   listen TITLE FILE SECS  the events a reader hears from the window's
//                           process, one "event|role|name|value" line each,
//                           until it ends or SECS pass; FILE.ready once
//                           listening
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win/com.h"
#include "win/text_convert.h"

namespace {

using qx::win::ComPtr;

FILE* g_events = nullptr;
DWORD g_process = 0;

void Print(const std::wstring& line) {
  const std::string utf8 = qx::win::WideToUtf8(line) + "\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// Builds the VT_I4 child-id VARIANT that IAccessible calls take; CHILDID_SELF means the object
// itself rather than one of its simple children.
VARIANT Child(LONG id) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// Copies the BSTR by its stored length, so embedded nulls survive, then frees it so callers hold
// nothing; a null BSTR gives an empty string.
std::wstring Take(BSTR text) {
  std::wstring out = text ? std::wstring(text, ::SysStringLen(text)) : L"";
  ::SysFreeString(text);
  return out;
}

std::wstring RoleName(LONG role) {
  switch (role) {
    case ROLE_SYSTEM_CLIENT:
      return L"client";
    case ROLE_SYSTEM_PUSHBUTTON:
      return L"push button";
    case ROLE_SYSTEM_CHECKBUTTON:
      return L"check box";
    case ROLE_SYSTEM_LINK:
      return L"link";
    case ROLE_SYSTEM_TEXT:
      return L"text";
    case ROLE_SYSTEM_PROGRESSBAR:
      return L"progress bar";
    case ROLE_SYSTEM_STATICTEXT:
      return L"static text";
    case ROLE_SYSTEM_GRAPHIC:
      return L"picture";
    default:
      return L"role " + std::to_wstring(role);
  }
}

// Joins the known bits in table order, so FOCUSED|FOCUSABLE prints "focused,focusable"; bits
// outside the table are dropped and a zero state gives an empty string.
std::wstring StateNames(LONG state) {
  const std::pair<LONG, const wchar_t*> names[] = {
      {STATE_SYSTEM_FOCUSED, L"focused"},     {STATE_SYSTEM_FOCUSABLE, L"focusable"},
      {STATE_SYSTEM_CHECKED, L"checked"},     {STATE_SYSTEM_UNAVAILABLE, L"unavailable"},
      {STATE_SYSTEM_INVISIBLE, L"invisible"}, {STATE_SYSTEM_READONLY, L"read-only"},
      {STATE_SYSTEM_LINKED, L"linked"}};
  std::wstring out;
  for (const auto& [bit, name] : names) {
    if (state & bit) out += (out.empty() ? L"" : L",") + std::wstring(name);
  }
  return out;
}

struct Node {
  LONG role = 0, state = 0;
  std::wstring name, value;
  // Left, top, right, bottom in screen pixels as accLocation reports them; Tree subtracts the
  // client origin before printing.
  RECT at = {0, 0, 0, 0};  // screen
};

// A long text (the agreement) as its first line and its length.
std::wstring Shown(const std::wstring& text) {
  // Only text with a line break is shortened, so "Terms\r\nMore" (11 characters) prints as "Terms…
  // (11 characters)".
  const size_t cut = text.find_first_of(L"\r\n");
  if (cut == std::wstring::npos) return text;
  return text.substr(0, cut) + L"… (" + std::to_wstring(text.size()) + L" characters)";
}

Node Read(IAccessible* acc, LONG id) {
  Node node;
  const VARIANT child = Child(id);
  VARIANT v;
  // Each property is filled only when its call succeeds, so a failing one leaves its default (role
  // 0, empty text, zero rectangle); a role not given as VT_I4 stays 0.
  if (acc->get_accRole(child, &v) == S_OK && v.vt == VT_I4) node.role = v.lVal;
  if (acc->get_accState(child, &v) == S_OK && v.vt == VT_I4) node.state = v.lVal;
  BSTR text = nullptr;
  if (SUCCEEDED(acc->get_accName(child, &text))) node.name = Take(text);
  // Reset because Take has already freed the name's BSTR, and the value call gets a fresh out
  // parameter.
  text = nullptr;
  if (SUCCEEDED(acc->get_accValue(child, &text))) node.value = Shown(Take(text));
  LONG x = 0, y = 0, w = 0, h = 0;
  // accLocation returns origin plus width and height; they are turned into a right and bottom edge
  // here.
  if (SUCCEEDED(acc->accLocation(&x, &y, &w, &h, child))) node.at = {x, y, x + w, y + h};
  return node;
}

ComPtr<IAccessible> ClientOf(HWND window) {
  ComPtr<IAccessible> acc;
  // A window FindWindowW did not find stays null, so an empty pointer comes back and every verb
  // turns that into exit 1.
  if (window) ::AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible), acc.ReceiveVoid());
  return acc;
}

// The children as AccessibleChildren gives them: simple elements' ids.
std::vector<LONG> Children(IAccessible* acc) {
  LONG count = 0;
  acc->get_accChildCount(&count);
  std::vector<VARIANT> got(static_cast<size_t>(count));
  LONG obtained = 0;
  std::vector<LONG> ids;
  // Asks for every counted child from index 0; obtained can be fewer than count, and only that
  // many entries are read.
  if (count > 0 && SUCCEEDED(::AccessibleChildren(acc, 0, count, got.data(), &obtained))) {
    for (LONG i = 0; i < obtained; ++i) {
      // Only VT_I4 entries are simple children with ids; entries that are objects of their own are
      // cleared and left out.
      if (got[static_cast<size_t>(i)].vt == VT_I4) ids.push_back(got[static_cast<size_t>(i)].lVal);
      ::VariantClear(&got[static_cast<size_t>(i)]);
    }
  }
  return ids;
}

int Tree(HWND window) {
  ComPtr<IAccessible> acc = ClientOf(window);
  if (!acc) return 1;
  // The client area's top-left on screen: with the client at (100,200), a child at screen
  // (110,230)-(190,255) prints "10,30,80,25".
  POINT origin = {0, 0};
  ::ClientToScreen(window, &origin);
  const Node self = Read(acc.Get(), CHILDID_SELF);
  Print(RoleName(self.role) + L"|" + StateNames(self.state));
  const std::vector<LONG> ids = Children(acc.Get());
  for (LONG id : ids) {
    const Node n = Read(acc.Get(), id);
    Print(std::to_wstring(id) + L" " + RoleName(n.role) + L"|" + n.name + L"|" + n.value + L"|" + StateNames(n.state) +
          L"|" + std::to_wstring(n.at.left - origin.x) + L"," + std::to_wstring(n.at.top - origin.y) + L"," +
          std::to_wstring(n.at.right - n.at.left) + L"," + std::to_wstring(n.at.bottom - n.at.top));
  }
  // Navigation from the first child through every next one, and a hit
  // test at each shown child's centre, must come back to the same child.
  std::wstring check = L"navigation and hit tests: ok";
  VARIANT at;
  // Navigation must yield ids 1, 2, 3 … in order; each problem overwrites check, so only the last
  // one found is printed.
  LONG expected = 1;
  HRESULT step = acc->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), &at);
  // The walk stops when accNavigate returns anything other than S_OK (S_FALSE past the last child)
  // or a non-id result.
  while (step == S_OK && at.vt == VT_I4) {
    if (at.lVal != expected)
      check = L"navigation: " + std::to_wstring(at.lVal) + L" after " + std::to_wstring(expected - 1);
    ++expected;
    step = acc->accNavigate(NAVDIR_NEXT, Child(at.lVal), &at);
  }
  // expected - 1 is the number of children the walk visited, which must match what
  // AccessibleChildren listed.
  if (expected - 1 != static_cast<LONG>(ids.size()))
    check = L"navigation: " + std::to_wstring(expected - 1) + L" children";
  for (LONG id : ids) {
    const Node n = Read(acc.Get(), id);
    if (n.state & STATE_SYSTEM_INVISIBLE) continue;
    VARIANT hit;
    // The centre is in screen pixels, as accHitTest expects; the hit child is compared by name, so
    // two children with the same name pass for each other.
    if (FAILED(acc->accHitTest((n.at.left + n.at.right) / 2, (n.at.top + n.at.bottom) / 2, &hit)) || hit.vt != VT_I4 ||
        Read(acc.Get(), hit.lVal).name != n.name)
      check = L"hit test: " + n.name;
  }
  Print(check);
  return 0;
}

int DoDefault(HWND window, const std::wstring& name) {
  ComPtr<IAccessible> acc = ClientOf(window);
  if (!acc) return 1;
  for (LONG id : Children(acc.Get())) {
    const Node n = Read(acc.Get(), id);
    // Invisible children are skipped; the first visible match decides the exit code, and no match
    // falls through to exit 1.
    if (n.name != name || (n.state & STATE_SYSTEM_INVISIBLE)) continue;
    return SUCCEEDED(acc->accDoDefaultAction(Child(id))) ? 0 : 2;
  }
  return 1;
}

int Focus(HWND window) {
  ComPtr<IAccessible> acc = ClientOf(window);
  if (!acc) return 1;
  VARIANT focus;
  // Anything but S_OK with a VT_I4 child is exit 2; a focused client object itself prints
  // "client".
  if (acc->get_accFocus(&focus) != S_OK || focus.vt != VT_I4) return 2;
  Print(focus.lVal == CHILDID_SELF ? L"client" : Read(acc.Get(), focus.lVal).name);
  return 0;
}

std::wstring EventName(DWORD event) {
  switch (event) {
    case EVENT_OBJECT_FOCUS:
      return L"focus";
    case EVENT_OBJECT_STATECHANGE:
      return L"state";
    case EVENT_OBJECT_NAMECHANGE:
      return L"name";
    case EVENT_OBJECT_VALUECHANGE:
      return L"value";
    case EVENT_OBJECT_REORDER:
      return L"reorder";
    case EVENT_OBJECT_SHOW:
      return L"show";
    case EVENT_OBJECT_HIDE:
      return L"hide";
    default:
      return std::to_wstring(event);
  }
}

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  // Only client-object events are written, and none before Listen opens the file.
  if (object != OBJID_CLIENT || !g_events) return;
  ComPtr<IAccessible> acc;
  VARIANT id;
  std::wstring line = EventName(event);
  // When the object cannot be obtained, the line carries the event name alone.
  if (SUCCEEDED(::AccessibleObjectFromEvent(window, object, child, acc.Receive(), &id))) {
    const Node n = Read(acc.Get(), id.vt == VT_I4 ? id.lVal : CHILDID_SELF);
    line += L"|" + RoleName(n.role) + L"|" + n.name + L"|" + n.value;
  }
  std::fputs((qx::win::WideToUtf8(line) + "\n").c_str(), g_events);
  // Flushed per event so a script reading the file while listening sees whole lines.
  std::fflush(g_events);
}

int Listen(HWND window, const std::wstring& file, int seconds) {
  if (!window) return 1;
  ::GetWindowThreadProcessId(window, &g_process);
  g_events = _wfopen(file.c_str(), L"wb");
  if (!g_events) return 2;
  // The range from show to value change also passes events such as location changes, which print
  // as numbers; out-of-context callbacks arrive through this thread's message queue.
  HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_VALUECHANGE, nullptr, OnEvent, g_process, 0,
                                         WINEVENT_OUTOFCONTEXT);
  if (!hook) return 2;
  // The ready file appears only after the hook is set, so a script that waits for it misses no
  // event.
  FILE* ready = _wfopen((file + L".ready").c_str(), L"wb");
  if (ready) std::fclose(ready);
  // The deadline may wrap; the signed difference below still works, e.g. end 0x100 against now
  // 0xFFFFFF00 gives 0x200, still positive.
  const DWORD end = ::GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  while (::IsWindow(window) && static_cast<LONG>(end - ::GetTickCount()) > 0) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  }
  ::UnhookWinEvent(hook);
  std::fclose(g_events);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  qx::win::ScopedCoInitialize com;
  const std::wstring verb = argc > 1 ? argv[1] : L"";
  // The title must match exactly; with no match every verb gets a null window and returns 1.
  HWND window = argc > 2 ? ::FindWindowW(nullptr, argv[2]) : nullptr;
  // Each verb needs its exact argument count; anything else prints the usage and exits 64.
  if (verb == L"tree" && argc == 3) return Tree(window);
  if (verb == L"do" && argc == 4) return DoDefault(window, argv[3]);
  if (verb == L"focus" && argc == 3) return Focus(window);
  if (verb == L"listen" && argc == 5) return Listen(window, argv[3], _wtoi(argv[4]));
  std::fputs("usage: acc_probe tree|do|focus|listen TITLE ...\n", stderr);
  return 64;
}
