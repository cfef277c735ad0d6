// What the three hosted pages share: a hidden window of their own whose
// layout root draws in the main window. The main window keeps the keyboard,
// so Escape and every other key reach it whichever page shows.
#pragma once

#include "dui/dui.h"

class UI_HomePage;

class HostedPageBase : public DuiLib::WindowImplBase {
 public:
  void SetMainWindow(UI_HomePage* main) { main_ = main; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Escape on a page ends the installer as it does on the home page.
  LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;

  UI_HomePage* main_ = nullptr;
};
