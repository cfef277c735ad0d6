#include "dui/focus_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "dui/layout.h"

namespace qx::dui {
namespace {

// The controls a page's layout places, by name, at their layout rectangles
// (every control on these pages floats inside a page-sized container).
std::vector<std::pair<std::string, Rect>> PlacedControls(const std::string& file) {
  const auto load = [](std::string_view name, std::string& text) {
    std::ifstream in(std::string(QX_SKIN_DIR) + "/" + std::string(name), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in);
  };
  std::string xml;
  EXPECT_TRUE(load(file, xml)) << file;
  const auto layout = ParseLayout(xml, load);
  std::vector<std::pair<std::string, Rect>> out;
  if (!layout) return out;
  const std::function<void(const LayoutNode&)> walk = [&](const LayoutNode& node) {
    if (auto pos = node.Attribute("pos")) {
      const Rect at = ParseRect(*pos).value_or(Rect{});
      const int w = ParseInt(node.Attribute("width").value_or("0")).value_or(0);
      const int h = ParseInt(node.Attribute("height").value_or("0")).value_or(0);
      out.emplace_back(node.Attribute("name").value_or(""), Rect{at.left, at.top, at.left + w, at.top + h});
    }
    for (const LayoutNode& child : node.children) walk(child);
  };
  for (const LayoutNode& node : layout->controls) walk(node);
  return out;
}

// The names Tab visits from nothing focused, once round, over the controls
// named in `focusable` (the others keep their places but are passed over).
std::vector<std::string> TabRound(const std::vector<std::pair<std::string, Rect>>& placed,
                                  const std::vector<std::string>& focusable, bool forward = true) {
  std::vector<FocusCandidate> candidates;
  for (const auto& [name, rect] : placed)
    candidates.push_back({rect, std::find(focusable.begin(), focusable.end(), name) != focusable.end()});
  std::vector<std::string> visited;
  int at = -1;
  for (size_t i = 0; i < focusable.size(); ++i) {
    at = NextFocus(candidates, at, forward);
    if (at < 0) break;
    visited.push_back(placed[static_cast<size_t>(at)].first);
  }
  // One more press comes round to the start.
  if (at >= 0 && !visited.empty()) {
    EXPECT_EQ(placed[static_cast<size_t>(NextFocus(candidates, at, forward))].first, visited[0]);
  }
  return visited;
}

using Names = std::vector<std::string>;

TEST(FocusOrder, EachPageIsVisitedAsItReads) {
  const auto home = PlacedControls("UI_HomePage.xml");
  const Names homeControls = {"btn_install",       "btn_mini",           "btn_close",
                              "btn_protocol_text", "btn_custom_install", "btn_checkbox"};
  EXPECT_EQ(TabRound(home, homeControls),
            (Names{"btn_mini", "btn_close", "btn_install", "btn_checkbox", "btn_protocol_text", "btn_custom_install"}));
  // The agreement text, once shown, comes between the title bar and the button.
  Names withAgreement = homeControls;
  withAgreement.push_back("re_read");
  EXPECT_EQ(TabRound(home, withAgreement), (Names{"btn_mini", "btn_close", "re_read", "btn_install", "btn_checkbox",
                                                  "btn_protocol_text", "btn_custom_install"}));
  EXPECT_EQ(TabRound(home, homeControls, false),
            (Names{"btn_custom_install", "btn_protocol_text", "btn_checkbox", "btn_install", "btn_close", "btn_mini"}));

  // The labels keep their places but never take the focus; the return button,
  // lower than the install button but beside it, follows it.
  const auto custom = PlacedControls("UI_CustomInstall.xml");
  EXPECT_EQ(TabRound(custom, {"btn_mini", "btn_close", "edit_path", "btn_browser", "btn_cb_shortcut",
                              "btn_cb_Launchbar", "btn_cb_autorun", "btn_install", "btn_return"}),
            (Names{"btn_mini", "btn_close", "edit_path", "btn_browser", "btn_cb_shortcut", "btn_cb_Launchbar",
                   "btn_cb_autorun", "btn_install", "btn_return"}));
  // The installing page's close button is disabled: minimise alone remains.
  EXPECT_EQ(TabRound(PlacedControls("UI_Installing.xml"), {"btn_mini"}), (Names{"btn_mini"}));
  EXPECT_EQ(TabRound(PlacedControls("UI_InstallSuccess.xml"), {"btn_mini", "btn_close", "btn_Open"}),
            (Names{"btn_mini", "btn_close", "btn_Open"}));
}

TEST(FocusOrder, LinesFormByTheFirstControlsExtent) {
  // A tall control's line takes a smaller one whose centre lies inside it,
  // but not one that merely overlaps its bottom edge.
  const std::vector<Rect> rects = {{100, 0, 200, 40}, {0, 10, 50, 30}, {0, 30, 50, 60}, {300, 0, 310, 10}};
  EXPECT_EQ(ReadingOrder(rects), (std::vector<int>{1, 0, 3, 2}));
  // Equal rectangles keep the given (tree) order.
  EXPECT_EQ(ReadingOrder({{0, 0, 5, 5}, {0, 0, 5, 5}, {0, 0, 5, 5}}), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(ReadingOrder({}).empty());
}

TEST(FocusOrder, AFocusThatStopsTakingItKeepsItsPlace) {
  std::vector<FocusCandidate> row = {{{0, 0, 10, 10}, true}, {{20, 0, 30, 10}, false}, {{40, 0, 50, 10}, true}};
  // Disabled under the focus: Tab goes on after it, Shift+Tab before it.
  EXPECT_EQ(NextFocus(row, 1, true), 2);
  EXPECT_EQ(NextFocus(row, 1, false), 0);
  // From nothing: the first, or with Shift+Tab the last.
  EXPECT_EQ(NextFocus(row, -1, true), 0);
  EXPECT_EQ(NextFocus(row, -1, false), 2);
  // One control alone keeps the focus; none at all gives none.
  row[2].focusable = false;
  EXPECT_EQ(NextFocus(row, 0, true), 0);
  EXPECT_EQ(NextFocus(row, 0, false), 0);
  row[0].focusable = false;
  EXPECT_EQ(NextFocus(row, 0, true), -1);
  EXPECT_EQ(NextFocus({}, -1, true), -1);
  // An index out of range counts as none.
  row[2].focusable = true;
  EXPECT_EQ(NextFocus(row, 7, false), 2);
}

TEST(FocusKeys, WhatEachKeyDoes) {
  using enum Key;
  using enum FocusHolder;
  const auto act = [](KeyPress p, FocusHolder h) { return ActionForKey(p, h); };
  for (FocusHolder h : {kNothing, kWindowless, kNative}) {
    EXPECT_EQ(act({kTab}, h), KeyAction::kNext);
    EXPECT_EQ(act({kTab, true}, h), KeyAction::kPrevious);
    // Held down, Tab goes on; Ctrl+Tab and Alt+Tab are not ours.
    EXPECT_EQ(act({kTab, false, false, false, true}, h), KeyAction::kNext);
    EXPECT_EQ(act({kTab, false, true}, h), KeyAction::kNone);
    EXPECT_EQ(act({kTab, false, false, true}, h), KeyAction::kNone);
    EXPECT_EQ(act({kOther}, h), KeyAction::kNone);
  }
  for (Key k : {kSpace, kEnter}) {
    EXPECT_EQ(act({k}, kWindowless), KeyAction::kActivate);
    EXPECT_EQ(act({k, true}, kWindowless), KeyAction::kActivate);
    // Nothing focused (a page just shown), a native box typing, a held key,
    // Ctrl or Alt: nothing happens.
    EXPECT_EQ(act({k}, kNothing), KeyAction::kNone);
    EXPECT_EQ(act({k}, kNative), KeyAction::kNone);
    EXPECT_EQ(act({k, false, false, false, true}, kWindowless), KeyAction::kNone);
    EXPECT_EQ(act({k, false, true}, kWindowless), KeyAction::kNone);
    EXPECT_EQ(act({k, false, false, true}, kWindowless), KeyAction::kNone);
  }
}

TEST(FocusRing, ScalesWithTheDisplayAndStaysInTheWindow) {
  const Rect client{0, 0, 610, 390};
  EXPECT_EQ(FocusRingWidth(96), 2);
  EXPECT_EQ(FocusRingWidth(144), 3);
  EXPECT_EQ(FocusRingWidth(192), 4);
  EXPECT_EQ(FocusRingRect({215, 288, 395, 334}, client, 96), (Rect{212, 285, 398, 337}));
  EXPECT_EQ(FocusRingRect({215, 288, 395, 334}, client, 192), (Rect{209, 282, 401, 340}));
  // The return button meets the window's right edge; minimise nearly its top.
  EXPECT_EQ(FocusRingRect({550, 334, 610, 364}, client, 96), (Rect{547, 331, 610, 367}));
  EXPECT_EQ(FocusRingRect({552, 1, 571, 16}, client, 144), (Rect{548, 0, 575, 20}));
}

}  // namespace
}  // namespace qx::dui
