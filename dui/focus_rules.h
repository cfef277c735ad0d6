// Keyboard focus over a page's controls: the reading order Tab follows, what
// a key does to the focused control, and where the focus ring goes. Pure
// rules: no Windows headers, so they build and are tested natively as well.
#pragma once
#include <vector>

#include "dui/markup.h"

namespace qx::dui {

// A control as Tab sees it: where it is, and whether it takes the focus now
// (shown, enabled, a kind that takes keys).
struct FocusCandidate {
  Rect rect;
  bool focusable = false;
};

// Indexes of `rects` in reading order: lines from top to bottom, each line
// from left to right. A control whose vertical centre lies above the bottom
// of a line's first control belongs to that line (a tall button beside a
// smaller one, a check box beside its link). Ties keep the given order.
std::vector<int> ReadingOrder(const std::vector<Rect>& rects);

// The control Tab (forward) or Shift+Tab moves the focus to, wrapping at
// either end; -1 when none takes the focus. `current` (-1 for none) keeps
// its place in the order even when it no longer takes the focus itself
// (disabled under the focus); with none, forward starts at the first.
int NextFocus(const std::vector<FocusCandidate>& candidates, int current, bool forward);

enum class Key { kTab, kSpace, kEnter, kOther };
struct KeyPress {
  Key key = Key::kOther;
  bool shift = false, control = false, alt = false;
  bool repeat = false;  // held down: the system's auto-repeat
};
// What holds the keyboard: nothing, a windowless control, or a native box
// that takes its own keys (the path box while typing, the agreement text).
enum class FocusHolder { kNothing, kWindowless, kNative };
enum class KeyAction { kNone, kNext, kPrevious, kActivate };

// Tab and Shift+Tab move (held, they go on moving); Space and Enter activate
// a windowless control once per press; a native box keeps Space and Enter
// (Enter ends its typing itself). With Ctrl or Alt no key is ours.
KeyAction ActionForKey(const KeyPress& press, FocusHolder holder);

// The ring's line width in pixels: two layout units.
int FocusRingWidth(int dpi);
// The ring's outer edge: the control's drawn bounds widened by a gap of one
// unit plus the line, kept inside the window's client area.
Rect FocusRingRect(const Rect& bounds, const Rect& client, int dpi);

}  // namespace qx::dui
