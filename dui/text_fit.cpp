#include "dui/text_fit.h"

namespace qx::dui {
namespace {

constexpr std::wstring_view kDots = L"...";

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The largest n in [low, high] for which fits(n) holds, or -1; fits holds
// for every n below one that does (the drawn width grows with n). A cut
// never falls inside a surrogate pair of `text`.
template <typename Fits>
long LongestFitting(std::wstring_view text, long low, long high, const Fits& fits) {
  long best = -1;
  while (low <= high) {
    const long mid = low + (high - low) / 2;
    if (fits(static_cast<size_t>(mid))) {
      best = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  if (best > 0 && best < static_cast<long>(text.size()) && IsHighSurrogate(text[best - 1])) --best;
  return best;
}

}  // namespace

std::wstring PathEllipsis(std::wstring_view path, int maxWidth, const TextWidth& width) {
  if (width(path) <= maxWidth) return std::wstring(path);
  const auto fits = [&](const std::wstring& text) { return width(text) <= maxWidth; };
  const std::wstring dots(kDots);
  const size_t last = path.rfind(L'\\');
  // What stays of the front at least: "D:", or a share's "\\server".
  const size_t keep = path.substr(0, 2) == L"\\\\" ? path.find(L'\\', 2) : path.find(L'\\');
  if (last == std::wstring_view::npos || keep == std::wstring_view::npos || keep == 0 || keep >= last) {
    const auto front = [&](size_t n) { return std::wstring(path.substr(0, n)) + dots; };
    const long n =
        LongestFitting(path, 1, static_cast<long>(path.size()) - 1, [&](size_t n) { return fits(front(n)); });
    return front(n < 0 ? 0 : static_cast<size_t>(n));
  }
  const std::wstring_view head = path.substr(0, last), tail = path.substr(last);
  const auto withFront = [&](size_t n) { return std::wstring(head.substr(0, n)) + dots + std::wstring(tail); };
  const long front = LongestFitting(head, static_cast<long>(keep), static_cast<long>(head.size()) - 1,
                                    [&](size_t n) { return fits(withFront(n)); });
  if (front >= static_cast<long>(keep)) return withFront(static_cast<size_t>(front));
  // The drive and the dots, then as much of the last component as fits.
  const std::wstring drive = std::wstring(head.substr(0, keep)) + dots;
  const auto withTail = [&](size_t n) { return drive + std::wstring(tail.substr(0, n)) + dots; };
  const long cut =
      LongestFitting(tail, 2, static_cast<long>(tail.size()) - 1, [&](size_t n) { return fits(withTail(n)); });
  return cut < 0 ? drive : withTail(static_cast<size_t>(cut));
}

}  // namespace qx::dui
