// The paint manager: the skin zip, layouts into controls, fonts, images,
// double-buffered painting and mouse dispatch.
#include <algorithm>
#include <cstring>

#include "dui/dui.h"
#include "dui/dpi_rules.h"
#include "dui/focus_rules.h"
#include "dui/layout.h"
#include "dui/png_image.h"
#include "win/window_dpi.h"
#include "dui/zip_archive.h"
#include "win/debug_log.h"
#include "win/text_convert.h"

namespace DuiLib {
namespace {

// Module handle set by SetInstance; GetInstancePath asks the system for this module's file name.
HINSTANCE g_instance = nullptr;
// Prefix for plain file reads when no zip is set; it is joined to names with no separator added.
std::wstring g_resourcePath;
// Once set, every resource read goes through g_zip. If the zip failed to open, reads fail instead
// of falling back to files.
std::wstring g_zipName;
std::optional<qx::dui::ZipArchive> g_zip;
// Every initialised manager, shared by all windows: Init adds each once, the destructor removes
// it, and TranslateMessage searches it by window.
std::vector<CPaintManagerUI*> g_managers;

// The focus ring in the pages' accent blue (links, the browse button).
constexpr COLORREF kFocusRingColor = RGB(0x2F, 0x7B, 0xF5);

// Copies a Win32 RECT into the portable rectangle the focus rules take, edge for edge.
qx::dui::Rect ToRect(const RECT& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

// A 32-bit top-down DIB of the size; its pixels through `bits`.
HBITMAP NewDib(int width, int height, uint32_t*& bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row 0 comes first in memory, as the row copies
  // and crops below assume.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  // Callers check the returned bitmap before writing through bits.
  bits = static_cast<uint32_t*>(pixels);
  return bitmap;
}

// Scales each colour channel by alpha/255, truncating, as GdiAlphaBlend with AC_SRC_ALPHA expects.
// Example: 0x80FF0000 has a=128, so red becomes 255*128/255=128, giving 0x80800000.
uint32_t Premultiplied(uint32_t p) {
  const uint32_t a = p >> 24;
  const uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// A PNG picture (drawn for a larger scale) as a premultiplied DIB.
HBITMAP DecodePngBitmap(const std::string& bytes, SIZE& size, const uint32_t*& pixels) {
  // The size and pixels outputs are written only when decoding and the DIB both succeed; otherwise
  // the result is null.
  const auto picture = qx::dui::DecodePng(bytes);
  if (!picture) return nullptr;
  uint32_t* bits = nullptr;
  HBITMAP bitmap = NewDib(picture->width, picture->height, bits);
  if (!bitmap) return nullptr;
  std::transform(picture->pixels.begin(), picture->pixels.end(), bits, Premultiplied);
  size = {picture->width, picture->height};
  pixels = bits;
  return bitmap;
}

// A BMP file as a 32-bit top-down premultiplied DIB; mask pixels become clear.
HBITMAP DecodeBmp(const std::string& bytes, const std::optional<uint32_t>& mask, SIZE& size, const uint32_t*& bits) {
  // The data must hold both headers and start with the BM signature before any header is read.
  if (bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || bytes[0] != 'B' || bytes[1] != 'M')
    return nullptr;
  BITMAPFILEHEADER file;
  std::memcpy(&file, bytes.data(), sizeof(file));
  const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes.data() + sizeof(BITMAPFILEHEADER));
  BITMAPINFOHEADER header;
  std::memcpy(&header, info, sizeof(header));
  // Width must be 1 to 8192, height non-zero within ±8192 (negative means top-down), and the pixel
  // offset must lie inside the data.
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biWidth > 8192 || header.biHeight > 8192 ||
      header.biHeight < -8192 || file.bfOffBits >= bytes.size())
    return nullptr;
  int width = header.biWidth;
  int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // Rows are padded to four bytes. Example: width 3 at 24 bits is 72 bits, (72+31)/32=3, times 4
  // is 12 bytes per row.
  size_t stride = ((static_cast<size_t>(width) * header.biBitCount + 31) / 32) * 4;
  // Only uncompressed data is checked against the full stride-times-height length.
  if (header.biCompression == BI_RGB && bytes.size() - file.bfOffBits < stride * height) return nullptr;

  uint32_t* pixels = nullptr;
  HBITMAP bitmap = NewDib(width, height, pixels);
  if (!bitmap) return nullptr;
  const char* source = bytes.data() + file.bfOffBits;
  bool hasAlpha = false;
  if (header.biBitCount == 32 && header.biCompression == BI_RGB) {
    for (int y = 0; y < height; ++y) {
      // A positive height stores rows bottom-up, so destination row y reads source row height-1-y.
      int row = header.biHeight > 0 ? height - 1 - y : y;
      std::memcpy(pixels + static_cast<size_t>(y) * width, source + row * stride, static_cast<size_t>(width) * 4);
    }
    // A 32-bit BMP whose alpha bytes are all zero is treated as having no alpha, and its pixels
    // are made opaque below.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) hasAlpha = hasAlpha || (pixels[i] >> 24);
  } else {
    // GDI converts every other format (palettes, 16 and 24 bits, RLE).
    HDC dc = ::CreateCompatibleDC(nullptr);
    // GDI writes the converted rows into the DIB; GdiFlush completes that before the pixels are
    // read. hasAlpha stays false on this path, so every pixel becomes opaque.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, source, info, DIB_RGB_COLORS);
    ::GdiFlush();
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
  }
  // Only the RGB part of the mask is compared. Matching pixels become fully clear (0), and all
  // others are made opaque or premultiplied.
  uint32_t maskRgb = mask ? (*mask & 0x00FFFFFF) : 0;
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    uint32_t p = pixels[i];
    if (mask && (p & 0x00FFFFFF) == maskRgb) {
      pixels[i] = 0;
    } else if (!hasAlpha) {
      pixels[i] = p | 0xFF000000u;
    } else {
      pixels[i] = Premultiplied(p);
    }
  }
  size = {width, height};
  bits = pixels;
  return bitmap;
}

void Blend(HDC hdc, HBITMAP bitmap, const RECT& dest, const RECT& src) {
  HDC mem = ::CreateCompatibleDC(hdc);
  HGDIOBJ old = ::SelectObject(mem, bitmap);
  // Constant alpha 255 leaves the per-pixel alpha alone; source and destination sizes may differ,
  // so the blend also stretches.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::GdiAlphaBlend(hdc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, mem, src.left, src.top,
                  src.right - src.left, src.bottom - src.top, blend);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
}

// Reads the whole file into out, refusing files of 64 MiB or more. out is resized before the read,
// so on a failed read it may hold partial bytes.
bool ReadFileW(const std::wstring& path, std::string& out) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = ::GetFileSize(file, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size < (64u << 20);
  if (ok) {
    out.resize(size);
    DWORD read = 0;
    ok = ::ReadFile(file, out.data(), size, &read, nullptr) && read == size;
  }
  ::CloseHandle(file);
  return ok;
}

// Maps the built-in layout type names to new controls; Label and Text both make a label. Any other
// name gives null, so BuildControl can ask the callback.
CControlUI* NewControl(std::string_view type) {
  if (type == "VerticalLayout") return new CVerticalLayoutUI;
  if (type == "HorizontalLayout") return new CHorizontalLayoutUI;
  if (type == "TabLayout") return new CTabLayoutUI;
  if (type == "Container") return new CContainerUI;
  if (type == "Button") return new CButtonUI;
  if (type == "Option") return new COptionUI;
  if (type == "Label" || type == "Text") return new CLabelUI;
  if (type == "Edit") return new CEditUI;
  if (type == "RichEdit") return new CRichEditUI;
  if (type == "Progress") return new CProgressUI;
  if (type == "Control") return new CControlUI;
  return nullptr;
}

// Builds one layout node and, recursively, its children. Attributes are applied before SetManager.
// Children are built only for nodes whose control is a container, and a child that cannot be built
// is logged and skipped without failing its parent.
CControlUI* BuildControl(const qx::dui::LayoutNode& node, IDialogBuilderCallback* callback, CPaintManagerUI* manager) {
  CControlUI* control = NewControl(node.type);
  if (!control && callback) control = callback->CreateControl(qx::win::Utf8ToWide(node.type));
  if (!control) {
    qx::win::DebugLog("layout: unknown control %s\n", node.type.c_str());
    return nullptr;
  }
  // Attributes in document order: a repeated one overrides the earlier.
  for (const auto& [name, value] : node.attributes) control->SetAttribute(name, value);
  control->SetManager(manager);
  if (auto* container = dynamic_cast<CContainerUI*>(control)) {
    for (const auto& child : node.children) {
      if (CControlUI* item = BuildControl(child, callback, manager)) {
        item->SetParent(container);
        container->Add(item);
      }
    }
  }
  return control;
}

}  // namespace

// -------------------------------------------------------------- set-up

void CPaintManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE CPaintManagerUI::GetInstance() { return g_instance; }

// Gives the module's folder with its trailing backslash, or an empty string if the path has no
// backslash.
std::wstring CPaintManagerUI::GetInstancePath() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(g_instance, path, MAX_PATH);
  std::wstring p = path;
  size_t slash = p.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

void CPaintManagerUI::SetResourcePath(std::wstring path) { g_resourcePath = std::move(path); }
const std::wstring& CPaintManagerUI::GetResourcePath() { return g_resourcePath; }
const std::wstring& CPaintManagerUI::GetResourceZip() { return g_zipName; }

// The first call wins: later calls are ignored even when the first zip could not be opened.
void CPaintManagerUI::SetResourceZip(const void* data, size_t size) {
  if (g_zipName == L"membuffer") return;
  g_zipName = L"membuffer";
  g_zip = qx::dui::ZipArchive::Open(data, size);
  if (!g_zip) qx::win::DebugLog("skin: the resource zip cannot be read\n");
}

// Zip entries are looked up by the UTF-8 form of the name. Without a zip, the name is appended to
// the resource path as it stands.
bool CPaintManagerUI::LoadResourceFile(std::wstring_view name, std::string& out) {
  if (!g_zipName.empty()) {
    if (!g_zip) return false;
    const qx::dui::ZipEntry* entry = g_zip->Find(qx::win::WideToUtf8(name));
    return entry && g_zip->Extract(*entry, out);
  }
  return ReadFileW(g_resourcePath + std::wstring(name), out);
}

bool CPaintManagerUI::TranslateMessage(const MSG* msg) {
  // The filters of the window the message is for, or of one that holds it
  // (the keys of a native control go to the page around it); then the
  // focus keys of that window's controls.
  for (HWND w = msg->hwnd; w; w = ::GetParent(w)) {
    // Both the manager list and the filter list are iterated over copies, so a handler that adds
    // or removes managers or filters does not upset the loop.
    for (CPaintManagerUI* manager : std::vector(g_managers)) {
      if (manager->window_ != w) continue;
      for (IMessageFilterUI* filter : std::vector(manager->preFilters_)) {
        bool handled = false;
        filter->MessageHandler(msg->message, msg->wParam, msg->lParam, handled);
        if (handled) return true;
      }
      if (manager->HandleKey(*msg)) return true;
    }
  }
  return false;
}

// -------------------------------------------------------------- instance

CPaintManagerUI::~CPaintManagerUI() {
  // The root is deleted only while it still belongs to this manager. Every font, the default font
  // and every cached bitmap are released.
  std::erase(g_managers, this);
  DisconnectAccessible();
  if (root_ && root_->GetManager() == this) delete root_;
  for (auto& [id, font] : fonts_) ::DeleteObject(font.handle);
  if (defaultFont_) ::DeleteObject(defaultFont_);
  for (auto& [file, image] : images_) ::DeleteObject(image.bitmap);
  for (auto& [key, image] : downscaled_) ::DeleteObject(image.bitmap);
}

void CPaintManagerUI::Init(HWND window) {
  window_ = window;
  // The DPI is read from the window when there is one. Repeated Init calls register the manager
  // only once.
  if (window_) dpi_ = qx::win::WindowDpi(window_);
  if (std::find(g_managers.begin(), g_managers.end(), this) == g_managers.end()) g_managers.push_back(this);
}

// Every control in the tree is bound to this manager and has its name registered before the first
// layout.
bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (!root) return false;
  root_ = root;
  root_->SetManager(this);
  root_->ForEach([this](CControlUI* c) { RegisterName(c); });
  Relayout();
  return true;
}

void CPaintManagerUI::RegisterName(CControlUI* control) {
  if (!control->GetName().empty()) names_.emplace(control->GetName(), control);
}

CControlUI* CPaintManagerUI::FindControl(std::wstring_view name) const {
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

// Adding a notifier that is already registered does nothing and returns false; AddPreMessageFilter
// follows the same rule.
bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  if (std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) return false;
  notifiers_.push_back(notifier);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) { return std::erase(notifiers_, notifier) > 0; }

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
  if (std::find(preFilters_.begin(), preFilters_.end(), filter) != preFilters_.end()) return false;
  preFilters_.push_back(filter);
  return true;
}

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) { return std::erase(preFilters_, filter) > 0; }

// The control's own OnNotify can stop the message: when it returns false, no notifier sees it.
// Notifiers are called on a copy of the list, so one may remove itself.
void CPaintManagerUI::SendNotify(CControlUI* control, std::wstring type) {
  TNotifyUI msg;
  msg.sType = std::move(type);
  msg.pSender = control;
  if (!control->OnNotify(msg)) return;
  for (INotifyUI* notifier : std::vector(notifiers_)) notifier->Notify(msg);
}

// ------------------------------------------------------------------ focus

void CPaintManagerUI::SetFocus(CControlUI* control, bool byKeyboard) {
  // The old ring is invalidated before focus_ changes and the new one after, so both areas
  // repaint.
  if (control == focus_) return;
  CControlUI* old = focus_;
  InvalidateFocusRing();
  focus_ = control;
  if (old) old->OnKillFocus();
  // OnKillFocus may itself move the focus. In that case this call stops and does not send
  // OnSetFocus to a control that no longer holds it.
  if (focus_ != control) return;  // the old control's leaving moved it on
  if (control) control->OnSetFocus(byKeyboard);
  // The window keeps the keys unless the control took them into a native
  // window of its own; one left holding them would swallow Tab and Escape.
  HWND keys = ::GetFocus();
  if (keys && keys != window_ && ::IsChild(window_, keys) && !(focus_ && focus_->FocusWindow() == keys))
    ::SetFocus(window_);
  InvalidateFocusRing();
  NotifyAccessible(EVENT_OBJECT_FOCUS, focus_);
}

// Clears every pointer the manager keeps to the control, and its recorded event times, so none is
// left pointing at a control that is gone.
void CPaintManagerUI::ForgetControl(CControlUI* control) {
  if (focus_ == control) focus_ = nullptr;
  if (hot_ == control) hot_ = nullptr;
  if (pressed_ == control) pressed_ = nullptr;
  if (editing_ == control) editing_ = nullptr;
  std::erase_if(eventTimes_, [control](const auto& entry) { return entry.first.first == control; });
}

// Win32 focus can move into a control's native child window without SetFocus being called. This
// makes the control owning that window focus_, without calling its OnSetFocus or moving the keys.
// If several controls claim the window, the last in ForEach order wins.
void CPaintManagerUI::FollowNativeFocus() {
  HWND keys = ::GetFocus();
  if (!keys || keys == window_ || (focus_ && focus_->FocusWindow() == keys) || !root_) return;
  CControlUI* holder = nullptr;
  root_->ForEach([&](CControlUI* c) {
    if (c->FocusWindow() == keys) holder = c;
  });
  if (!holder) return;
  CControlUI* old = focus_;
  InvalidateFocusRing();
  focus_ = holder;
  if (old) old->OnKillFocus();
  InvalidateFocusRing();
  NotifyAccessible(EVENT_OBJECT_FOCUS, focus_);
}

void CPaintManagerUI::MoveFocus(bool forward) {
  std::vector<CControlUI*> controls;
  std::vector<qx::dui::FocusCandidate> candidates;
  int current = -1;
  // Candidates are collected in tree order with their laid-out rectangles. The focused control is
  // kept even when it no longer takes the focus, so NextFocus can continue from its place.
  root_->ForEach([&](CControlUI* c) {
    const bool takes = c->IsFocusable() && c->IsEnabled() && c->IsEffectivelyVisible();
    if (!takes && c != focus_) return;
    if (c == focus_) current = static_cast<int>(controls.size());
    controls.push_back(c);
    candidates.push_back({ToRect(c->GetPos()), takes});
  });
  const int next = qx::dui::NextFocus(candidates, current, forward);
  // With no candidate that takes the focus, next is -1 and the focus is cleared.
  SetFocus(next >= 0 ? controls[static_cast<size_t>(next)] : nullptr, true);
}

bool CPaintManagerUI::HandleKey(const MSG& msg) {
  // Only key-downs reach the focus rules, and only for a manager that owns its root and has a
  // window.
  if (msg.message != WM_KEYDOWN || !root_ || root_->GetManager() != this || !window_) return false;
  qx::dui::KeyPress press;
  switch (msg.wParam) {
    case VK_TAB:
      press.key = qx::dui::Key::kTab;
      break;
    case VK_SPACE:
      press.key = qx::dui::Key::kSpace;
      break;
    case VK_RETURN:
      press.key = qx::dui::Key::kEnter;
      break;
    default:
      return false;
  }
  // GetKeyState sets the high bit, making the value negative, while a key is down.
  press.shift = ::GetKeyState(VK_SHIFT) < 0;
  press.control = ::GetKeyState(VK_CONTROL) < 0;
  press.alt = ::GetKeyState(VK_MENU) < 0;
  // Bit 30 of lParam is set when the key was already down, which marks an auto-repeat.
  press.repeat = (msg.lParam & (1 << 30)) != 0;
  FollowNativeFocus();
  auto holder = qx::dui::FocusHolder::kNothing;
  // A native control counts as holding the keys only while its own window has the Win32 focus.
  // Otherwise a focused, enabled, visible control counts as windowless.
  if (focus_ && focus_->IsEnabled() && focus_->IsEffectivelyVisible()) {
    HWND native = focus_->FocusWindow();
    holder = native && ::GetFocus() == native ? qx::dui::FocusHolder::kNative : qx::dui::FocusHolder::kWindowless;
  }
  const auto action = qx::dui::ActionForKey(press, holder);
  if (action == qx::dui::KeyAction::kNone) return false;
  // The first key that acts turns the focus ring on; a mouse click turns it off again.
  if (!focusCues_) {
    focusCues_ = true;
    InvalidateFocusRing();
  }
  if (action == qx::dui::KeyAction::kActivate) {
    // focus_ is non-null here, because activation is chosen only for a windowless holder, which
    // requires a focused control.
    focus_->Activate();  // may switch the page or open a dialog
  } else {
    MoveFocus(action == qx::dui::KeyAction::kNext);
  }
  return true;
}

RECT CPaintManagerUI::FocusRingRect(const CControlUI* control) const {
  RECT client;
  ::GetClientRect(window_, &client);
  // The ring is clamped to the current client rectangle, so it never reaches past the window's
  // edge.
  const qx::dui::Rect ring = qx::dui::FocusRingRect(ToRect(control->FocusBounds()), ToRect(client), dpi_);
  return RECT{ring.left, ring.top, ring.right, ring.bottom};
}

void CPaintManagerUI::InvalidateFocusRing() {
  if (focus_ && window_) Invalidate(FocusRingRect(focus_));
}

void CPaintManagerUI::PaintFocusRing(HDC hdc) {
  if (!focusCues_ || !focus_ || !focus_->IsEnabled() || !focus_->IsEffectivelyVisible()) return;
  // The blue line, and inside it the gap in white: the ring shows on the
  // white page and on the blue title area alike.
  const RECT ring = FocusRingRect(focus_);
  // The white band is one unit wide, the same as the gap in FocusRingRect. So when the ring is not
  // clamped, the white band fills exactly the space between the blue line and the control's
  // bounds.
  const int line = qx::dui::FocusRingWidth(dpi_), gap = ToPixels(1);
  const auto frame = [hdc](const RECT& outer, int w, COLORREF color) {
    // Top and bottom bands span the full width, and the side bands fit between them, so no corner
    // is filled twice.
    const RECT bands[] = {{outer.left, outer.top, outer.right, outer.top + w},
                          {outer.left, outer.bottom - w, outer.right, outer.bottom},
                          {outer.left, outer.top + w, outer.left + w, outer.bottom - w},
                          {outer.right - w, outer.top + w, outer.right, outer.bottom - w}};
    HBRUSH brush = ::CreateSolidBrush(color);
    for (const RECT& band : bands) ::FillRect(hdc, &band, brush);
    ::DeleteObject(brush);
  };
  frame(ring, line, kFocusRingColor);
  frame(RECT{ring.left + line, ring.top + line, ring.right - line, ring.bottom - line}, gap, RGB(255, 255, 255));
}

// ------------------------------------------------------------------ units

int CPaintManagerUI::ToPixels(int units) const { return qx::dui::ToPixels(units, dpi_); }

// Each edge is converted on its own, so a rectangle's width in pixels can differ by rounding from
// its converted width.
RECT CPaintManagerUI::ToPixels(const RECT& units) const {
  return {ToPixels(units.left), ToPixels(units.top), ToPixels(units.right), ToPixels(units.bottom)};
}

void CPaintManagerUI::SetDpi(int dpi) {
  if (dpi == dpi_) return;
  dpi_ = dpi;
  // An open edit box is closed first, before the fonts it uses are replaced.
  if (editing_) static_cast<CEditUI*>(editing_)->EndEdit();  // its native box holds the old font
  for (auto& [id, font] : fonts_) {
    // A font that fails to be recreated keeps its old handle.
    if (HFONT made = MakeFont(font)) {
      ::DeleteObject(font.handle);
      font.handle = made;
    }
  }
  if (defaultFont_) ::DeleteObject(defaultFont_);
  // The default font is rebuilt at the new DPI by the next GetFont.
  defaultFont_ = nullptr;
  for (auto& [key, image] : downscaled_) ::DeleteObject(image.bitmap);
  downscaled_.clear();  // the decoded pictures stay: another scale may use them
  Relayout();           // native child windows take the new fonts as they follow
}

// Stores the size in units. The window is resized only when it exists and both sizes are positive,
// converted to pixels at the current DPI.
void CPaintManagerUI::SetInitSize(int cx, int cy) {
  initSize_ = {cx, cy};
  if (window_ && cx > 0 && cy > 0)
    ::SetWindowPos(window_, nullptr, 0, 0, ToPixels(cx), ToPixels(cy), SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

HFONT CPaintManagerUI::MakeFont(const Font& font) const {
  // A negative height asks for that character height in pixels, not the cell height.
  return ::CreateFontW(-ToPixels(font.size), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, font.underline,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH, font.face.c_str());
}

// A font that cannot be created leaves any existing font with that id untouched. Replacing one
// deletes the old handle.
void CPaintManagerUI::AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic) {
  Font font{face, size, bold, underline, italic, nullptr};
  font.handle = MakeFont(font);
  if (!font.handle) return;
  auto [it, inserted] = fonts_.emplace(id, font);
  if (!inserted) {
    ::DeleteObject(it->second.handle);
    it->second = font;
  }
}

HFONT CPaintManagerUI::GetFont(int id) {
  auto it = fonts_.find(id);
  if (it != fonts_.end()) return it->second.handle;
  // Any id without a font falls back to one shared default, made on first use and owned by the
  // manager.
  if (!defaultFont_) defaultFont_ = MakeFont(Font{L"Microsoft YaHei", 12});
  return defaultFont_;
}

const CPaintManagerUI::Image* CPaintManagerUI::LoadSkinImage(const std::string& file,
                                                             const std::optional<uint32_t>& mask, bool mayBeMissing) {
  // The cache key joins the file and the mask, so one file used with different masks is decoded
  // once for each.
  std::string key = file;
  if (mask) {
    key += '|';
    key += std::to_string(*mask);
  }
  auto it = images_.find(key);
  if (it == images_.end()) {
    Image image;
    std::string bytes;
    if (LoadResourceFile(qx::win::Utf8ToWide(file), bytes)) {
      image.bitmap = bytes.starts_with("\x89PNG") ? DecodePngBitmap(bytes, image.size, image.pixels)
                                                  : DecodeBmp(bytes, mask, image.size, image.pixels);
    }
    // Failures are cached as entries with no bitmap, so a file that cannot be read is tried and
    // logged once. mayBeMissing silences the log only when nothing at all was read.
    if (!image.bitmap && !(mayBeMissing && bytes.empty()))
      qx::win::DebugLog("skin: image %s cannot be read\n", file.c_str());
    it = images_.emplace(key, image).first;
  }
  return it->second.bitmap ? &it->second : nullptr;
}

const CPaintManagerUI::Image* CPaintManagerUI::PictureForDpi(const std::string& file,
                                                             const std::optional<uint32_t>& mask, int& scale) {
  // At 100 the 1x file is used directly. Otherwise the scales are tried in the order
  // kPictureScales lists them, taking the first that is at least the wanted scale and can be
  // loaded. If none loads, the 1x file is used.
  const int wanted = qx::dui::PictureScaleFor(dpi_);
  for (int drawn : qx::dui::kPictureScales) {
    if (wanted == 100) break;  // the 1x picture, exactly as drawn
    if (drawn < wanted) continue;
    if (const Image* image = LoadSkinImage(qx::dui::PictureNameAt(file, drawn), mask, true)) {
      scale = drawn;
      return image;
    }
  }
  scale = 100;
  return LoadSkinImage(file, mask);
}

void CPaintManagerUI::DrawImagePart(HDC hdc, const std::wstring& description, const RECT& dest, double fraction) {
  auto parsed = qx::dui::ParseImageDescription(qx::win::WideToUtf8(description));
  if (!parsed) return;
  int scale = 100;
  const Image* image = PictureForDpi(parsed->file, parsed->mask, scale);
  if (!image) return;
  RECT src = {0, 0, image->size.cx, image->size.cy};
  if (parsed->source) {
    const qx::dui::Rect at = qx::dui::SourceAtScale(*parsed->source, scale);
    // A source rectangle from the description is scaled to the picture that was loaded, then
    // clipped to its size. An empty or negative result draws nothing.
    src = {at.left, at.top, std::min<LONG>(at.right, image->size.cx), std::min<LONG>(at.bottom, image->size.cy)};
  }
  if (src.left < 0 || src.top < 0 || src.right <= src.left || src.bottom <= src.top) return;
  RECT to = dest;
  // A fraction below one cuts the destination and source widths alike. Example: destination 200
  // wide, source 300 wide, fraction 0.25 gives 50 and 75. The source keeps at least one column.
  if (fraction < 1.0) {
    fraction = std::max(0.0, fraction);
    to.right = to.left + static_cast<LONG>((dest.right - dest.left) * fraction);
    src.right = src.left + std::max<LONG>(1, static_cast<LONG>((src.right - src.left) * fraction));
    if (to.right <= to.left) return;
  }
  const int width = to.right - to.left, height = to.bottom - to.top;
  // The blend alone draws a 1x picture, an exact-size part, or a part shown larger than its source
  // on either axis.
  if (scale == 100 || width > src.right - src.left || height > src.bottom - src.top ||
      (width == src.right - src.left && height == src.bottom - src.top)) {
    Blend(hdc, image->bitmap, to, src);  // as drawn, or stretched where no picture is large enough
    return;
  }
  // Larger than shown: scaled down with a box filter, not the blend's
  // stretching, which drops whole rows and columns.
  const std::string key = qx::win::WideToUtf8(description) + "|" + std::to_string(src.right) + "|" +
                          std::to_string(width) + "x" + std::to_string(height);
  auto it = downscaled_.find(key);
  if (it == downscaled_.end()) {
    qx::dui::Picture part{src.right - src.left, src.bottom - src.top, {}};
    part.pixels.reserve(static_cast<size_t>(part.width) * part.height);
    for (int y = src.top; y < src.bottom; ++y) {
      // Rows are read straight from the decoded DIB, which is top-down and 32-bit, so a row is
      // exactly size.cx pixels.
      const uint32_t* row = image->pixels + static_cast<size_t>(y) * image->size.cx;
      part.pixels.insert(part.pixels.end(), row + src.left, row + src.right);
    }
    const qx::dui::Picture small = qx::dui::BoxDownscale(part, width, height);
    Image shown;
    uint32_t* bits = nullptr;
    // If downscaling or the DIB fails, the entry is kept with no bitmap, and nothing is drawn for
    // that key afterwards.
    if (!small.pixels.empty() && (shown.bitmap = NewDib(width, height, bits)) != nullptr) {
      std::copy(small.pixels.begin(), small.pixels.end(), bits);
      shown.pixels = bits;
      shown.size = {width, height};
    }
    // A part drawn for a moving fraction (the progress bar) is not kept.
    if (fraction < 1.0) {
      if (shown.bitmap) {
        Blend(hdc, shown.bitmap, to, RECT{0, 0, width, height});
        ::DeleteObject(shown.bitmap);
      }
      return;
    }
    it = downscaled_.emplace(key, shown).first;
  }
  if (it->second.bitmap) Blend(hdc, it->second.bitmap, to, RECT{0, 0, width, height});
}

void CPaintManagerUI::DrawImage(HDC hdc, const std::wstring& description, const RECT& dest) {
  DrawImagePart(hdc, description, dest, 1.0);
}

void CPaintManagerUI::Invalidate(const RECT& rc) {
  // The background is not erased, because Paint fills the area white itself.
  if (window_) ::InvalidateRect(window_, &rc, FALSE);
}

// A page's root hosted in another window belongs to that window's manager.
void CPaintManagerUI::Layout() {
  // The flag is cleared first, so Paint does not repeat a layout that returns early. Native
  // windows are synced only after every control has its position.
  needLayout_ = false;
  if (!root_ || root_->GetManager() != this || !window_) return;
  RECT client;
  ::GetClientRect(window_, &client);
  root_->SetPos(client);
  root_->ForEach([](CControlUI* c) { c->SyncNativeWindow(); });
  // A page switch leaves nothing focused; Tab starts again at the top.
  if (focus_ && !focus_->IsEffectivelyVisible()) SetFocus(nullptr);
}

void CPaintManagerUI::Relayout() {
  Layout();
  // The whole client area is invalidated, because any control may have moved.
  if (window_) ::InvalidateRect(window_, nullptr, FALSE);
}

void CPaintManagerUI::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(window_, &ps);
  if (needLayout_) Layout();
  RECT client;
  ::GetClientRect(window_, &client);
  // The canvas is at least 1×1, so a window with an empty client area still gets a bitmap. Only
  // the update rectangle is cleared, painted and copied back.
  int cx = std::max<LONG>(1, client.right), cy = std::max<LONG>(1, client.bottom);
  HDC mem = ::CreateCompatibleDC(dc);
  HBITMAP canvas = ::CreateCompatibleBitmap(dc, cx, cy);
  HGDIOBJ old = ::SelectObject(mem, canvas);
  ::FillRect(mem, &ps.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  if (root_ && root_->GetManager() == this) root_->DoPaint(mem, ps.rcPaint);
  // The focus ring is drawn after the controls, so it lies on top of them.
  PaintFocusRing(mem);
  ::BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left, ps.rcPaint.bottom - ps.rcPaint.top,
           mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteObject(canvas);
  ::DeleteDC(mem);
  ::EndPaint(window_, &ps);
}

CControlUI* CPaintManagerUI::ControlAt(POINT pt) const {
  if (!root_ || root_->GetManager() != this) return nullptr;
  CControlUI* hit = root_->FindControlAt(pt);
  // A disabled control under the point counts as no control at all.
  return hit && hit->IsEnabled() ? hit : nullptr;
}

bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  // The coordinates are read as signed shorts, so points left of or above the window, as happens
  // under capture, stay negative.
  POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_PAINT:
      Paint();
      return true;
    case WM_SIZE:
      Relayout();
      // Returning false lets the window's own handler also see the size change.
      return false;
    case WM_MOUSEMOVE: {
      if (!tracking_) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window_, 0};
        // Asks for one WM_MOUSELEAVE; the flag is cleared on leave, so the next move asks again.
        tracking_ = ::TrackMouseEvent(&track) != FALSE;
      }
      CControlUI* now = ControlAt(pt);
      if (now != hot_) {
        if (hot_) hot_->OnMouseLeave();
        hot_ = now;
        if (hot_) hot_->OnMouseEnter();
      }
      return true;
    }
    case WM_MOUSELEAVE:
      tracking_ = false;
      if (hot_) hot_->OnMouseLeave();
      hot_ = nullptr;
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A click ends any edit and takes the keys back to the page window before deciding what was
      // hit.
      if (editing_) static_cast<CEditUI*>(editing_)->EndEdit();
      ::SetFocus(window_);
      // The ring is for keyboard use; a click takes the focus without it.
      if (focusCues_) {
        InvalidateFocusRing();
        focusCues_ = false;
      }
      pressed_ = ControlAt(pt);
      // Only a focusable control takes the focus from a click, but any enabled control under the
      // pointer receives the press and capture.
      if (pressed_ && pressed_->IsFocusable()) SetFocus(pressed_);
      if (pressed_) {
        ::SetCapture(window_);
        pressed_->OnButtonDown(pt);
      }
      return true;
    case WM_LBUTTONUP: {
      CControlUI* pressed = pressed_;
      // pressed_ is cleared before the callbacks, so a click that opens a dialog or switches the
      // page finds no stale press.
      pressed_ = nullptr;
      if (!pressed) return true;
      ::ReleaseCapture();
      bool inside = ControlAt(pt) == pressed;
      pressed->OnButtonUp(pt, inside);
      // A click is reported only when the button comes up over the same control it went down on.
      if (inside) pressed->OnClick();
      return true;
    }
    case WM_NCDESTROY:
      DisconnectAccessible();  // a reader still holding the object gets clean errors
      return false;
    case WM_GETOBJECT:
      result = AnswerGetObject(wParam, lParam);
      // The message counts as handled only when an object was returned.
      return result != 0;
    case kAccessibleActionMessage:
      RunAccessibleAction(reinterpret_cast<CControlUI*>(lParam));
      return true;
    case kEndEditMessage:
      // A request to end editing for a control that is no longer being edited is ignored.
      if (editing_ && reinterpret_cast<CControlUI*>(lParam) == editing_) static_cast<CEditUI*>(editing_)->EndEdit();
      return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      // The read-only agreement box stays white, like the page around it.
      ::SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      // The returned stock brush belongs to the system and is not deleted.
      result = reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- builder

CControlUI* CDialogBuilder::Create(std::wstring_view file, IDialogBuilderCallback* callback, CPaintManagerUI* manager) {
  // Loads a layout through the same resource lookup, including the files it includes. Its fonts,
  // caption area and initial size are set on the manager before the controls are built. Only the
  // first top-level control is built and returned; without a manager, only the controls are made.
  std::string text;
  if (!CPaintManagerUI::LoadResourceFile(file, text)) {
    qx::win::DebugLogW(L"layout: %ls cannot be read\n", std::wstring(file).c_str());
    return nullptr;
  }
  auto layout = qx::dui::ParseLayout(text, [](std::string_view name, std::string& out) {
    return CPaintManagerUI::LoadResourceFile(qx::win::Utf8ToWide(name), out);
  });
  if (!layout || layout->controls.empty()) return nullptr;
  if (manager) {
    for (const auto& font : layout->fonts)
      manager->AddFont(font.id, qx::win::Utf8ToWide(font.face), font.size, font.bold, font.underline, font.italic);
    manager->SetCaptionRect(
        RECT{layout->caption.left, layout->caption.top, layout->caption.right, layout->caption.bottom});
    manager->SetInitSize(layout->width, layout->height);
  }
  return BuildControl(layout->controls.front(), callback, manager);
}

}  // namespace DuiLib
