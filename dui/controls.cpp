// The controls the layouts use: attributes, layout and painting.
#include <richedit.h>

#include <algorithm>

#include "dui/dui.h"
#include "dui/text_fit.h"
#include "win/text_convert.h"

namespace DuiLib {
namespace {

using qx::win::Utf8ToWide;

// Drops the alpha byte and repacks red, green and blue for GDI, so 0x80336699 becomes RGB(0x33,
// 0x66, 0x99). GDI then draws it opaque.
COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// Returns the fallback when the value does not parse as a color.
DWORD ColorOr(std::string_view value, DWORD fallback) { return qx::dui::ParseColor(value).value_or(fallback); }

// PtInRect leaves out the right and bottom edges, so a point on rc.right misses.
bool Contains(const RECT& rc, POINT pt) { return ::PtInRect(&rc, pt) != FALSE; }

}  // namespace

// ---------------------------------------------------------------- CControlUI

CControlUI::CControlUI() = default;
// Only a control attached to a manager reports that it is going away.
CControlUI::~CControlUI() {
  if (manager_) manager_->ForgetControl(this);
}

// Unknown names are ignored. Every branch except "pos" replaces the field even when parsing fails,
// using the default shown there.
void CControlUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "name") {
    name_ = Utf8ToWide(value);
  } else if (name == "text") {
    text_ = Utf8ToWide(value);
  } else if (name == "accessiblename") {
    accessibleName_ = Utf8ToWide(value);
  } else if (name == "pos") {
    // "10,20,110,50" gives offset (10,20), width 100 and height 30. "10,20,0,0" sets only the
    // offset and keeps the earlier width and height.
    if (auto rc = qx::dui::ParseRect(value)) {
      fixedXY_ = {rc->left, rc->top};
      if (rc->right > rc->left) fixedWidth_ = rc->right - rc->left;
      if (rc->bottom > rc->top) fixedHeight_ = rc->bottom - rc->top;
    }
  } else if (name == "float") {
    float_ = qx::dui::ParseBool(value);
  } else if (name == "width") {
    fixedWidth_ = qx::dui::ParseInt(value).value_or(0);
  } else if (name == "height") {
    fixedHeight_ = qx::dui::ParseInt(value).value_or(0);
  } else if (name == "bkimage") {
    bkImage_ = Utf8ToWide(value);
  } else if (name == "bkcolor") {
    // A color that fails to parse gives 0. Its alpha byte is zero, so DoPaint skips the fill.
    bkColor_ = ColorOr(value, 0);
  } else if (name == "textcolor") {
    textColor_ = ColorOr(value, textColor_);
  } else if (name == "disabledtextcolor") {
    disabledTextColor_ = ColorOr(value, disabledTextColor_);
  } else if (name == "hottextcolor") {
    // 0 means unset here, and TextColorForState then falls back to textColor_. The same holds for
    // pushedtextcolor.
    hotTextColor_ = ColorOr(value, 0);
  } else if (name == "pushedtextcolor") {
    pushedTextColor_ = ColorOr(value, 0);
  } else if (name == "font") {
    font_ = qx::dui::ParseInt(value).value_or(-1);
  } else if (name == "align") {
    // "left" is checked first, so a value naming both sides aligns left. Any other value centres
    // the text horizontally.
    align_ = value.find("left") != std::string_view::npos    ? DT_LEFT
             : value.find("right") != std::string_view::npos ? DT_RIGHT
                                                             : DT_CENTER;
  } else if (name == "textpadding") {
    textPadding_ = qx::dui::ParseRect(value).value_or(qx::dui::Rect{});
  } else if (name == "visible") {
    visible_ = qx::dui::ParseBool(value);
  } else if (name == "enabled") {
    enabled_ = qx::dui::ParseBool(value);
  }
}

void CControlUI::SetText(std::wstring text) {
  // Setting the same text again neither repaints nor raises an accessibility event.
  if (text == text_) return;
  text_ = std::move(text);
  Invalidate();
  if (manager_) manager_->NotifyAccessible(EVENT_OBJECT_NAMECHANGE, this, true);
}

void CControlUI::SetBkImage(std::wstring image) {
  bkImage_ = std::move(image);
  Invalidate();
}

void CControlUI::SetBkColor(DWORD argb) {
  bkColor_ = argb;
  Invalidate();
}

void CControlUI::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // Visibility changes how the layouts share space, so a change lays out the whole window rather
  // than just repainting.
  if (manager_) {
    manager_->Relayout();
    manager_->NotifyAccessible(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, this);
  }
}

void CControlUI::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
  if (manager_) manager_->NotifyAccessible(EVENT_OBJECT_STATECHANGE, this);
}

bool CControlUI::IsEffectivelyVisible() const {
  // Walks up the parent chain, so one hidden ancestor hides every control below it.
  for (const CControlUI* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

// Stores the rectangle without repainting. Containers override this to place their children.
void CControlUI::SetPos(const RECT& rc) { rect_ = rc; }

void CControlUI::SetManager(CPaintManagerUI* manager) { manager_ = manager; }

CControlUI* CControlUI::FindControlAt(POINT pt) {
  // A leaf is hit only if it is visible, interactive and contains the point. Otherwise the search
  // in the containers goes on to lower siblings.
  return visible_ && IsInteractive() && Contains(rect_, pt) ? this : nullptr;
}

void CControlUI::Invalidate() {
  if (manager_) manager_->Invalidate(rect_);
}

// Converts layout units through the manager's scale. A control without a manager treats units as
// pixels.
int CControlUI::Px(int units) const { return manager_ ? manager_->ToPixels(units) : units; }

// Shrinks the control's rectangle by the text padding, with each edge scaled separately.
RECT CControlUI::TextRect() const {
  RECT rc = rect_;
  rc.left += Px(textPadding_.left);
  rc.top += Px(textPadding_.top);
  rc.right -= Px(textPadding_.right);
  rc.bottom -= Px(textPadding_.bottom);
  return rc;
}

void CControlUI::PaintImage(HDC hdc, const std::wstring& description, const RECT& dest) {
  // An empty description draws nothing.
  if (manager_ && !description.empty()) manager_->DrawImage(hdc, description, dest);
}

void CControlUI::PaintText(HDC hdc, const std::wstring& text, DWORD argb) {
  if (text.empty() || !manager_) return;
  RECT rc = TextRect();
  // The previous font is selected back after drawing, so the caller's DC is left as it was.
  // DT_NOCLIP lets text run past the padded box.
  HGDIOBJ old = ::SelectObject(hdc, manager_->GetFont(font_));
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, ToColorRef(argb));
  ::DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &rc,
              align_ | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
  ::SelectObject(hdc, old);
}

// Works out where PaintText would put the text's ink, using the same font and alignment, without
// drawing it.
RECT CControlUI::TextInkRect(const std::wstring& text) const {
  const RECT box = TextRect();
  HWND window = manager_ ? manager_->GetPaintWindow() : nullptr;
  // With empty text or no window there is nothing to measure, so it returns a zero-size rectangle
  // at the box's top-left corner.
  if (text.empty() || !window) return RECT{box.left, box.top, box.left, box.top};
  RECT ink = {0, 0, 0, 0};
  HDC dc = ::GetDC(window);
  HGDIOBJ old = ::SelectObject(dc, manager_->GetFont(font_));
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &ink, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  // DT_CALCRECT was started from an empty rectangle at the origin, so its right and bottom are the
  // text's width and height.
  const int w = ink.right, h = ink.bottom;
  // In a centred box from 0 to 100 with text 40 wide, x = 0 + (100 - 40) / 2 = 30. The text is
  // always centred vertically, as DT_VCENTER does when painting.
  const int x = align_ == DT_LEFT    ? box.left
                : align_ == DT_RIGHT ? box.right - w
                                     : box.left + (box.right - box.left - w) / 2;
  const int y = box.top + (box.bottom - box.top - h) / 2;
  return RECT{x, y, x + w, y + h};
}

DWORD CControlUI::TextColorForState() const {
  // Disabled always wins. Pushed and hot colors apply only when set to a nonzero value, so a fully
  // transparent black cannot be chosen for them.
  if (!enabled_) return disabledTextColor_;
  if (pushed_ && pushedTextColor_) return pushedTextColor_;
  if (hot_ && hotTextColor_) return hotTextColor_;
  return textColor_;
}

void CControlUI::DoPaint(HDC hdc, const RECT&) {
  // Fills only when the alpha byte is nonzero, then draws it opaque. The brush is created and
  // freed on each paint.
  if (bkColor_ >> 24) {
    HBRUSH brush = ::CreateSolidBrush(ToColorRef(bkColor_));
    ::FillRect(hdc, &rect_, brush);
    ::DeleteObject(brush);
  }
  // The background image is drawn over the fill.
  PaintImage(hdc, bkImage_, rect_);
}

void CControlUI::OnMouseEnter() {
  hot_ = true;
  Invalidate();
}

void CControlUI::OnMouseLeave() {
  hot_ = false;
  Invalidate();
}

// These handlers only record the pointer state and repaint. Clicks are reported through OnClick.
void CControlUI::OnButtonDown(POINT) {
  pushed_ = true;
  Invalidate();
}

void CControlUI::OnButtonUp(POINT, bool) {
  pushed_ = false;
  Invalidate();
}

void CControlUI::OnClick() {
  if (manager_) manager_->SendNotify(this, L"click");
}

// -------------------------------------------------------------- containers

CContainerUI::~CContainerUI() {
  // The container owns its children, so each one passed to Add is deleted here.
  for (CControlUI* item : items_) delete item;
}

bool CContainerUI::Add(CControlUI* control) {
  // A null control is rejected before anything changes.
  if (!control) return false;
  // Parent and manager are set before the child is stored, so the relayout below already sees it
  // attached.
  control->SetParent(this);
  control->SetManager(manager_);
  items_.push_back(control);
  if (manager_) manager_->Relayout();
  return true;
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  // Any index outside 0 to count-1 gives null.
  return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)] : nullptr;
}

void CContainerUI::SetManager(CPaintManagerUI* manager) {
  CControlUI::SetManager(manager);
  // Propagates recursively, so a whole subtree is attached to or detached from a manager in one
  // call.
  for (CControlUI* item : items_) item->SetManager(manager);
}

// Children keep their own visible_ flags. IsEffectivelyVisible is what accounts for a hidden
// container.
void CContainerUI::SetVisible(bool visible) { CControlUI::SetVisible(visible); }

void CContainerUI::PlaceFloat(CControlUI* item) {
  // Each edge scaled on its own: controls that meet in the layout meet on
  // the screen at any scale.
  const SIZE xy = item->GetFixedXY();
  // The right edge is Px(x + width), not Px(x) + Px(width). For x 10 and width 20 it is Px(30),
  // the same edge as a neighbour placed at x 30.
  item->SetPos(RECT{rect_.left + Px(xy.cx), rect_.top + Px(xy.cy), rect_.left + Px(xy.cx + item->GetFixedWidth()),
                    rect_.top + Px(xy.cy + item->GetFixedHeight())});
}

void CContainerUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  for (CControlUI* item : items_) {
    if (item->IsFloat()) {
      PlaceFloat(item);
    } else {
      // In a plain container, every child that does not float is given the container's whole
      // rectangle, so they overlap.
      item->SetPos(rc);
    }
  }
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
  // The container itself is never returned. Only a child can be hit.
  if (!visible_ || !Contains(rect_, pt)) return nullptr;
  // Searches from the last child backwards. Later children are painted last and so lie on top, and
  // they take the click.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (CControlUI* hit = (*it)->FindControlAt(pt)) return hit;
  }
  return nullptr;
}

void CContainerUI::ForEach(const std::function<void(CControlUI*)>& fn) {
  // Visits in pre-order, each container before its children.
  fn(this);
  for (CControlUI* item : items_) item->ForEach(fn);
}

void CContainerUI::DoPaint(HDC hdc, const RECT& clip) {
  CControlUI::DoPaint(hdc, clip);
  // Children are painted after the container's own background. A child is painted only if it is
  // visible and its rectangle meets the clip, and it receives the full clip.
  for (CControlUI* item : items_) {
    RECT overlap;
    const RECT& pos = item->GetPos();
    if (item->IsVisible() && ::IntersectRect(&overlap, &clip, &pos)) item->DoPaint(hdc, clip);
  }
}

// Children without a fixed extent share what the fixed ones leave.
void CVerticalLayoutUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  int fixed = 0, flexible = 0;
  for (CControlUI* item : items_) {
    // Floating and hidden children take no part in sharing the height.
    if (item->IsFloat() || !item->IsVisible()) continue;
    if (item->GetFixedHeight() > 0) {
      fixed += Px(item->GetFixedHeight());
    } else {
      ++flexible;
    }
  }
  // For a height of 300, one child fixed at 50 (assuming Px(50) is 50) and two flexible ones, each
  // flexible child gets (300 - 50) / 2 = 125. Any remainder is left unused at the bottom, and
  // fixed heights that overflow leave flexible children a height of 0.
  int share = flexible ? std::max(0, static_cast<int>(rc.bottom - rc.top) - fixed) / flexible : 0;
  int y = rc.top;
  for (CControlUI* item : items_) {
    if (item->IsFloat()) {
      PlaceFloat(item);
      continue;
    }
    // Hidden children keep their old rectangle and take up no space.
    if (!item->IsVisible()) continue;
    int h = item->GetFixedHeight() > 0 ? Px(item->GetFixedHeight()) : share;
    // Without a fixed width a child spans the full width, anchored at the left.
    int w = item->GetFixedWidth() > 0 ? Px(item->GetFixedWidth()) : rc.right - rc.left;
    item->SetPos(RECT{rc.left, y, rc.left + w, y + h});
    y += h;
  }
}

void CHorizontalLayoutUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  int fixed = 0, flexible = 0;
  for (CControlUI* item : items_) {
    if (item->IsFloat() || !item->IsVisible()) continue;
    if (item->GetFixedWidth() > 0) {
      fixed += Px(item->GetFixedWidth());
    } else {
      ++flexible;
    }
  }
  // This is the vertical case turned sideways. A width of 300, one child fixed at 100 (assuming
  // Px(100) is 100) and two flexible ones gives each flexible child 100.
  int share = flexible ? std::max(0, static_cast<int>(rc.right - rc.left) - fixed) / flexible : 0;
  int x = rc.left;
  for (CControlUI* item : items_) {
    if (item->IsFloat()) {
      PlaceFloat(item);
      continue;
    }
    if (!item->IsVisible()) continue;
    int w = item->GetFixedWidth() > 0 ? Px(item->GetFixedWidth()) : share;
    // Without a fixed height a child spans the full height, anchored at the top.
    int h = item->GetFixedHeight() > 0 ? Px(item->GetFixedHeight()) : rc.bottom - rc.top;
    item->SetPos(RECT{x, rc.top, x + w, rc.top + h});
    x += w;
  }
}

bool CTabLayoutUI::Add(CControlUI* control) {
  if (!control) return false;
  // Only the selected item shows.
  if (GetCount() != selected_) control->visible_ = false;
  return CContainerUI::Add(control);
}

void CTabLayoutUI::SetPos(const RECT& rc) {
  CControlUI::SetPos(rc);
  // Every page, shown or hidden, gets the same rectangle. A fixed height only trims its bottom.
  for (CControlUI* item : items_) {
    RECT itemRc = rc;
    if (item->GetFixedHeight() > 0) itemRc.bottom = itemRc.top + Px(item->GetFixedHeight());
    item->SetPos(itemRc);
  }
}

bool CTabLayoutUI::SelectItem(int index, bool triggerEvent) {
  // An index out of range returns false and changes nothing.
  if (index < 0 || index >= GetCount()) return false;
  selected_ = index;
  // Writing visible_ directly avoids one relayout and one show or hide event per page. A single
  // relayout and one reorder event follow instead.
  for (int i = 0; i < GetCount(); ++i) items_[static_cast<size_t>(i)]->visible_ = i == index;
  if (manager_) {
    manager_->Relayout();
    manager_->NotifyAccessible(EVENT_OBJECT_REORDER, nullptr);  // another page's controls
    if (triggerEvent) manager_->SendNotify(this, L"tabselect");
  }
  return true;
}

// ------------------------------------------------------------------ labels

void CLabelUI::SetAttribute(std::string_view name, std::string_view value) { CControlUI::SetAttribute(name, value); }

void CLabelUI::DoPaint(HDC hdc, const RECT& clip) {
  CControlUI::DoPaint(hdc, clip);
  // Labels have no hot or pushed colors. Only enabled or disabled decides the color.
  PaintText(hdc, text_, enabled_ ? textColor_ : disabledTextColor_);
}

CButtonUI::CButtonUI() { align_ = DT_CENTER; }

void CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "normalimage") {
    normalImage_ = Utf8ToWide(value);
  } else if (name == "hotimage") {
    hotImage_ = Utf8ToWide(value);
  } else if (name == "pushedimage") {
    pushedImage_ = Utf8ToWide(value);
  } else if (name == "disabledimage") {
    disabledImage_ = Utf8ToWide(value);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

void CButtonUI::DoPaint(HDC hdc, const RECT& clip) {
  CControlUI::DoPaint(hdc, clip);
  // Each state image falls back to the normal one when empty. The pushed image needs the pointer
  // still over the button, so dragging off shows the normal image.
  const std::wstring* image = &normalImage_;
  if (!enabled_ && !disabledImage_.empty()) {
    image = &disabledImage_;
  } else if (enabled_ && pushed_ && hot_ && !pushedImage_.empty()) {
    image = &pushedImage_;
  } else if (enabled_ && hot_ && !hotImage_.empty()) {
    image = &hotImage_;
  }
  PaintImage(hdc, *image, rect_);
  PaintText(hdc, text_, TextColorForState());
}

RECT CButtonUI::FocusBounds() const {
  // With no text, the whole control is the focus area.
  if (text_.empty()) return rect_;
  const RECT ink = TextInkRect(text_);
  // A button with no normal image, background image or visible fill has only its text to show, so
  // its focus area is the text's ink alone.
  if (normalImage_.empty() && bkImage_.empty() && !(bkColor_ >> 24)) return ink;
  RECT both;
  ::UnionRect(&both, &rect_, &ink);
  return both;
}

void COptionUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "selected") {
    selected_ = qx::dui::ParseBool(value);
  } else if (name == "selectedimage") {
    selectedImage_ = Utf8ToWide(value);
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void COptionUI::Selected(bool selected, bool triggerEvent) {
  // The control is repainted in every case, but the state-change event fires only on a real
  // change. "selectchanged" goes out whenever triggerEvent is set, even if nothing changed.
  const bool changed = selected_ != selected;
  selected_ = selected;
  Invalidate();
  if (changed && manager_) manager_->NotifyAccessible(EVENT_OBJECT_STATECHANGE, this);
  if (triggerEvent && manager_) manager_->SendNotify(this, L"selectchanged");
}

void COptionUI::OnClick() {
  // The toggle happens before "click" is sent, so listeners already see the new state.
  Selected(!selected_);
  CButtonUI::OnClick();
}

void COptionUI::DoPaint(HDC hdc, const RECT& clip) {
  if (!selected_) {
    CButtonUI::DoPaint(hdc, clip);
    return;
  }
  CControlUI::DoPaint(hdc, clip);
  // A selected option ignores the hot, pushed and disabled images and uses the selected image, or
  // the normal one if none is set.
  PaintImage(hdc, selectedImage_.empty() ? normalImage_ : selectedImage_, rect_);
  PaintText(hdc, text_, TextColorForState());
}

// -------------------------------------------------------------------- edit

namespace {

// These window properties tie the native edit to its owning control and hold the window procedure
// it had before being subclassed.
constexpr wchar_t kEditOwnerProp[] = L"QxEditOwner";
constexpr wchar_t kEditProcProp[] = L"QxEditProc";

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kEditProcProp));
  // Losing focus or pressing Enter ends the edit. The owner is sent in lParam, so the parent knows
  // which control to end.
  if (msg == WM_KILLFOCUS || (msg == WM_KEYDOWN && wParam == VK_RETURN)) {
    // Ending the edit destroys this window: do it after this message.
    ::PostMessageW(::GetParent(hwnd), CPaintManagerUI::kEndEditMessage, 0,
                   reinterpret_cast<LPARAM>(::GetPropW(hwnd, kEditOwnerProp)));
  }
  // Every message, including those two, still goes to the original procedure.
  return ::CallWindowProcW(old, hwnd, msg, wParam, lParam);
}

}  // namespace

CEditUI::~CEditUI() {
  if (edit_) ::DestroyWindow(edit_);
}

void CEditUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "normalimage") {
    normalImage_ = Utf8ToWide(value);
  } else if (name == "hotimage" || name == "focusedimage") {
    // "focusedimage" is accepted but stored nowhere, so it never reaches the label's attributes.
    if (name == "hotimage") hotImage_ = Utf8ToWide(value);
  } else if (name == "tipvalue") {
    tipValue_ = Utf8ToWide(value);
  } else if (name == "tipvaluecolor") {
    tipColor_ = ColorOr(value, tipColor_);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

void CEditUI::SetText(std::wstring text) {
  // The native edit is updated even when the text is unchanged.
  if (edit_) ::SetWindowTextW(edit_, text.c_str());
  if (text == text_) return;
  text_ = std::move(text);
  Invalidate();
  if (manager_) manager_->NotifyAccessible(EVENT_OBJECT_VALUECHANGE, this);
}

void CEditUI::DoPaint(HDC hdc, const RECT& clip) {
  CControlUI::DoPaint(hdc, clip);
  PaintImage(hdc, hot_ && !hotImage_.empty() ? hotImage_ : normalImage_, rect_);
  // While editing, the native edit draws the text over the control.
  if (edit_) return;
  // Drawn text is always left-aligned. The configured alignment is restored afterwards so other
  // uses of align_ are unaffected.
  UINT align = align_;
  align_ = DT_LEFT;
  if (text_.empty()) {
    // The tip is shown in its own color only while the text is empty.
    PaintText(hdc, FittedText(hdc, tipValue_), tipColor_);
  } else {
    PaintText(hdc, FittedText(hdc, text_), enabled_ ? textColor_ : disabledTextColor_);
  }
  align_ = align;
}

std::wstring CEditUI::FittedText(HDC hdc, const std::wstring& text) const {
  if (text.empty() || !manager_) return text;
  const RECT box = TextRect();
  // Measuring with the same font as PaintText keeps the fitted width true to what gets drawn.
  HGDIOBJ old = ::SelectObject(hdc, manager_->GetFont(font_));
  const auto width = [hdc](std::wstring_view t) {
    SIZE size{};
    ::GetTextExtentPoint32W(hdc, t.data(), static_cast<int>(t.size()), &size);
    return static_cast<int>(size.cx);
  };
  // PathEllipsis gets the padded box width and a function that measures a piece of text in pixels.
  std::wstring fitted = qx::dui::PathEllipsis(text, box.right - box.left, width);
  ::SelectObject(hdc, old);
  return fitted;
}

void CEditUI::OnClick() {
  // Editing starts before the click is reported.
  BeginEdit();
  CLabelUI::OnClick();
}

void CEditUI::OnSetFocus(bool byKeyboard) {
  // Only keyboard focus starts an edit. Mouse focus waits for OnClick.
  if (byKeyboard) BeginEdit();
}

void CEditUI::BeginEdit() {
  // No edit starts if one is already open, if there is no window, or if the control is disabled.
  if (!edit_ && manager_ && manager_->GetPaintWindow() && enabled_) {
    if (manager_->GetFocus() != this) manager_->SetFocus(this);
    RECT rc = TextRect();
    HFONT font = manager_->GetFont(font_);
    // One line high, centred like the drawn text.
    TEXTMETRICW tm{};
    HDC dc = ::GetDC(manager_->GetPaintWindow());
    HGDIOBJ old = ::SelectObject(dc, font);
    ::GetTextMetricsW(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(manager_->GetPaintWindow(), dc);
    // The line height is the font's height plus 2. In a 30-pixel text box with a height of 18, top
    // is rc.top + 6.
    int h = tm.tmHeight + 2;
    int top = rc.top + std::max(0, static_cast<int>(rc.bottom - rc.top) - h) / 2;
    edit_ = ::CreateWindowExW(0, L"EDIT", text_.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rc.left, top,
                              rc.right - rc.left, h, manager_->GetPaintWindow(), nullptr,
                              CPaintManagerUI::GetInstance(), nullptr);
    // The old procedure that SetWindowLongPtrW returns is stored as a property for EditProc to
    // forward to. All text is then selected, and keys go to the edit.
    if (edit_) {
      ::SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
      ::SetPropW(edit_, kEditOwnerProp, this);
      ::SetPropW(
          edit_, kEditProcProp,
          reinterpret_cast<HANDLE>(::SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc))));
      ::SendMessageW(edit_, EM_SETSEL, 0, -1);
      ::SetFocus(edit_);
      manager_->SetEditing(this);
      Invalidate();
    }
  }
}

void CEditUI::EndEdit() {
  if (!edit_) return;
  // edit_ is cleared first, so a later end-edit message for the same session returns at the check
  // above.
  HWND edit = edit_;
  edit_ = nullptr;
  int length = ::GetWindowTextLengthW(edit);
  // One extra character holds the terminator GetWindowTextW writes. The string is then trimmed
  // back to the real length.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(edit, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(::GetPropW(edit, kEditProcProp)));
  ::RemovePropW(edit, kEditProcProp);
  ::RemovePropW(edit, kEditOwnerProp);
  // The keys go back to the window around it, never to no window at all.
  if (::GetFocus() == edit) ::SetFocus(::GetParent(edit));
  ::DestroyWindow(edit);
  // The manager's editing slot is cleared only if it still points at this control.
  if (manager_ && manager_->GetEditing() == this) manager_->SetEditing(nullptr);
  // The text is committed even when unchanged, but the value-change event fires only on a real
  // change.
  const bool changed = text != text_;
  text_ = std::move(text);
  Invalidate();
  if (changed && manager_) manager_->NotifyAccessible(EVENT_OBJECT_VALUECHANGE, this);
}

void CEditUI::SyncNativeWindow() {
  // A hidden control or ancestor closes any open edit and keeps what was typed.
  if (edit_ && !IsEffectivelyVisible()) EndEdit();
}

// ---------------------------------------------------------------- rich edit

namespace {

// The rich-edit library is loaded on first use, after the entry point has
// narrowed where DLLs come from; a plain multi-line EDIT stands in without it.
const wchar_t* RichEditClass() {
  // The static is set up once, on the first call. The newer library is tried first, then the older
  // one, then a plain EDIT.
  static const wchar_t* cls = [] {
    // Stays loaded for the rest of the process: the window class lives in it.
    if (::LoadLibraryW(L"msftedit.dll")) return L"RICHEDIT50W";  // cppcheck-suppress leakNoVarFunctionCall
    if (::LoadLibraryW(L"riched20.dll")) return L"RichEdit20W";  // cppcheck-suppress leakNoVarFunctionCall
    return L"EDIT";
  }();
  return cls;
}

}  // namespace

// The native window and the brush belong to this control.
CRichEditUI::~CRichEditUI() {
  if (window_) ::DestroyWindow(window_);
  if (brush_) ::DeleteObject(brush_);
}

void CRichEditUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "vscrollbar") {
    // This only takes effect when the native window is created, because the scroll bar style is
    // fixed then.
    vscroll_ = qx::dui::ParseBool(value);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

// There is no equality check, so the native text is reset on every call.
void CRichEditUI::SetText(std::wstring text) {
  text_ = std::move(text);
  if (window_) ::SetWindowTextW(window_, text_.c_str());
}

void CRichEditUI::SetManager(CPaintManagerUI* manager) {
  CControlUI::SetManager(manager);
  // The native window is made once, the first time a manager with a window is attached.
  if (!window_ && manager && manager->GetPaintWindow()) CreateNative();
}

void CRichEditUI::CreateNative() {
  const wchar_t* cls = RichEditClass();
  // The window starts hidden at zero size. SyncNativeWindow shows and places it.
  DWORD style = WS_CHILD | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | (vscroll_ ? WS_VSCROLL : 0);
  window_ = ::CreateWindowExW(0, cls, L"", style, 0, 0, 0, 0, manager_->GetPaintWindow(), nullptr,
                              CPaintManagerUI::GetInstance(), nullptr);
  if (!window_) return;
  ::SetPropW(window_, L"QxRichEditOwner", this);
  // The font sent is remembered so SyncNativeWindow can tell when the manager hands out a
  // different one.
  sentFont_ = manager_->GetFont(font_);
  ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(sentFont_), FALSE);
  // A background with zero alpha falls back to white.
  COLORREF bk = bkColor_ >> 24 ? ToColorRef(bkColor_) : RGB(255, 255, 255);
  // Only the rich-edit classes take this message. A plain EDIT gets only the brush.
  if (std::wstring_view(cls) != L"EDIT") {
    ::SendMessageW(window_, EM_SETBKGNDCOLOR, 0, bk);
  }
  brush_ = ::CreateSolidBrush(bk);
  ::SetWindowTextW(window_, text_.c_str());
}

void CRichEditUI::OnSetFocus(bool) {
  if (window_) ::SetFocus(window_);
}

void CRichEditUI::SyncNativeWindow() {
  if (!window_) return;
  // The font is sent again only when the manager returns a different handle.
  if (HFONT font = manager_ ? manager_->GetFont(font_) : nullptr; font != sentFont_) {
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);  // a new scale's
    sentFont_ = font;
  }
  // While visible, the window is moved to rect_ on every sync. When hidden, it is hidden only if
  // it is currently showing.
  bool show = IsEffectivelyVisible();
  if (show) {
    ::SetWindowPos(window_, HWND_TOP, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else if (::IsWindowVisible(window_)) {
    ::ShowWindow(window_, SW_HIDE);
  }
}

// ----------------------------------------------------------------- progress

void CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "foreimage") {
    foreImage_ = Utf8ToWide(value);
  } else if (name == "min") {
    min_ = qx::dui::ParseInt(value).value_or(0);
  } else if (name == "max") {
    // A max that fails to parse becomes 100. Values set here are not clamped, unlike in SetValue.
    max_ = qx::dui::ParseInt(value).value_or(100);
  } else if (name == "value") {
    value_ = qx::dui::ParseInt(value).value_or(0);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

void CProgressUI::SetValue(int value) {
  // With min 0 and max 100, a value of 150 is stored as 100, and an equal value changes nothing.
  value = std::clamp(value, min_, max_);
  if (value == value_) return;
  value_ = value;
  Invalidate();
  // The last value always reaches the reader.
  if (manager_) manager_->NotifyAccessible(EVENT_OBJECT_VALUECHANGE, this, value_ != max_);
}

void CProgressUI::DoPaint(HDC hdc, const RECT& clip) {
  CControlUI::DoPaint(hdc, clip);
  // Nothing is drawn for an empty or inverted range, or at the minimum. For min 0, max 200 and
  // value 50, the fraction is 0.25.
  if (max_ > min_ && value_ > min_ && manager_) {
    double fraction = static_cast<double>(value_ - min_) / (max_ - min_);
    manager_->DrawImagePart(hdc, foreImage_, rect_, fraction);
  }
  // Progress text uses the normal color whatever the state.
  PaintText(hdc, text_, textColor_);
}

}  // namespace DuiLib
