/*
 * Keyboard focus rules as pure geometry and key logic, with no state kept between calls.
 * Rectangles are sorted into reading lines, and Tab walks that order to the next candidate that
 * takes the focus. The focus ring's width and outer edge come from layout units converted to
 * pixels by ToPixels for the given DPI.
 */
#include "dui/focus_rules.h"

#include <algorithm>
#include <numeric>

#include "dui/dpi_rules.h"

namespace qx::dui {

std::vector<int> ReadingOrder(const std::vector<Rect>& rects) {
  std::vector<int> byTop(rects.size());
  std::iota(byTop.begin(), byTop.end(), 0);
  // The first pass sorts by top edge, then by left edge. Being stable, it keeps equal rectangles
  // in their given order.
  std::stable_sort(byTop.begin(), byTop.end(), [&](int a, int b) {
    const Rect &ra = rects[a], &rb = rects[b];
    return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
  });
  std::vector<int> order;
  order.reserve(rects.size());
  size_t line = 0;
  while (line < byTop.size()) {
    // Twice the centre, to stay in whole numbers.
    const int lineBottom2 = 2 * rects[byTop[line]].bottom;
    size_t end = line + 1;
    while (end < byTop.size() && rects[byTop[end]].top + rects[byTop[end]].bottom < lineBottom2) ++end;
    // Within a line only the left edge counts. The stable sort keeps ties in their top order.
    std::stable_sort(byTop.begin() + line, byTop.begin() + end,
                     [&](int a, int b) { return rects[a].left < rects[b].left; });
    order.insert(order.end(), byTop.begin() + line, byTop.begin() + end);
    line = end;
  }
  return order;
}

int NextFocus(const std::vector<FocusCandidate>& candidates, int current, bool forward) {
  std::vector<Rect> rects;
  rects.reserve(candidates.size());
  for (const FocusCandidate& c : candidates) rects.push_back(c.rect);
  std::vector<int> order = ReadingOrder(rects);
  if (!forward) std::reverse(order.begin(), order.end());
  const int n = static_cast<int>(order.size());
  // With no current control, from stays -1, so step 1 lands on position 0: the first control
  // forward, or the last in reading order backward.
  int from = -1;  // the position the search starts after
  if (current >= 0 && current < n)
    from = static_cast<int>(std::find(order.begin(), order.end(), current) - order.begin());
  for (int step = 1; step <= n; ++step) {
    // The double modulo keeps the index non-negative. Example: n=4, from=3, step 1 gives 0 and
    // wraps. Step n comes back to the current control itself, so a lone focusable control keeps
    // the focus. With n=0 the loop never runs and the result is -1.
    const int at = order[static_cast<size_t>(((from + step) % n + n) % n)];
    if (candidates[static_cast<size_t>(at)].focusable) return at;
  }
  return -1;
}

KeyAction ActionForKey(const KeyPress& press, FocusHolder holder) {
  if (press.control || press.alt) return KeyAction::kNone;
  switch (press.key) {
    case Key::kTab:
      return press.shift ? KeyAction::kPrevious : KeyAction::kNext;
    case Key::kSpace:
    case Key::kEnter:
      // Only a windowless control activates, and only on the first, non-repeated press.
      return holder == FocusHolder::kWindowless && !press.repeat ? KeyAction::kActivate : KeyAction::kNone;
    default:
      return KeyAction::kNone;
  }
}

// A DPI whose two units round to zero pixels still gets a one-pixel line.
int FocusRingWidth(int dpi) { return std::max(1, ToPixels(2, dpi)); }

Rect FocusRingRect(const Rect& bounds, const Rect& client, int dpi) {
  // The ring sits outside the bounds by the one-unit gap plus the line width, then each edge is
  // clamped to the client rectangle.
  const int out = ToPixels(1, dpi) + FocusRingWidth(dpi);
  return {std::max(client.left, bounds.left - out), std::max(client.top, bounds.top - out),
          std::min(client.right, bounds.right + out), std::min(client.bottom, bounds.bottom + out)};
}

}  // namespace qx::dui
