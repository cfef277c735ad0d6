// The pages hosted in the main window's tab layout.
#pragma once
#include <string>

#include "dui/dui.h"
#include "install/install_steps.h"
#include "ui/hosted_page.h"

class UI_HomePage;

// The custom page; the main window creates it once, hosts its root in the second tab and keeps it
// for later visits.
class UI_CustomInstall : public HostedPageBase {
 public:
  // The layout root that SwitchPage hosts; null when the skin has no control named root, and then
  // nothing is hosted.
  DuiLib::CControlUI* Root() const { return root_; }
  // The red line under the path box (refusals, disk space).
  void SetInfoText(const std::wstring& text);
  // The main window's folder and options, as the page shows them.
  void ShowMainChoices();
  // Returns false only when the install button is refused for the folder.
  bool OnPageClick(DuiLib::TNotifyUI& msg);

 protected:
  const char* GetWindowClassName() const override { return "UI_CustomInstall"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"UI_CustomInstall.xml"; }
  LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

 private:
  DuiLib::CControlUI* root_ = nullptr;
  DuiLib::CControlUI* returnButton_ = nullptr;
  DuiLib::CControlUI* closeButton_ = nullptr;
  DuiLib::CControlUI* miniButton_ = nullptr;
  DuiLib::CControlUI* installButton_ = nullptr;
  DuiLib::CControlUI* browseButton_ = nullptr;
  DuiLib::COptionUI* shortcutOption_ = nullptr;
  DuiLib::COptionUI* taskbarOption_ = nullptr;
  DuiLib::CControlUI* infoLabel_ = nullptr;
  DuiLib::COptionUI* autoStartOption_ = nullptr;
  DuiLib::CControlUI* pathBox_ = nullptr;
};

// The progress page; a new one is created each time SwitchPage shows it, and the install run
// drives it with timers and posted messages.
class UI_Installing : public HostedPageBase {
 public:
  DuiLib::CControlUI* Root() const { return root_; }
  bool OnPageClick(DuiLib::TNotifyUI& msg);
  std::string GetShortcutDisplayName() const { return shortcutName_; }
  // The queued install steps, which the step timer advances and which an extraction failure either
  // clears or runs at once.
  qx::install::InstallSteps& Steps() { return steps_; }

  // The install run's parts that live on this page (install/install_run.cpp).
  void StartExtract();
  // Run once, when progress first reaches 100.
  void RunPostExtraction();
  void StartPrerequisiteInstall();
  void FinishAfterPrerequisite();
  void ShowSuccessPage();

 protected:
  const char* GetWindowClassName() const override { return "UI_Installing"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"UI_Installing.xml"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

 private:
  void OnProgress(int percent);
  void OnExtractFailed(int code);

  DuiLib::CControlUI* root_ = nullptr;
  DuiLib::CControlUI* closeButton_ = nullptr;
  DuiLib::CControlUI* miniButton_ = nullptr;
  DuiLib::CLabelUI* loading_ = nullptr;
  DuiLib::CProgressUI* progress_ = nullptr;
  DuiLib::CLabelUI* percent_ = nullptr;
  DuiLib::CLabelUI* status_ = nullptr;
  std::string shortcutName_;
  // Driven through this page's window: the timer and the failure path pass GetHWND() to it.
  qx::install::InstallSteps steps_;
};

// The success page; it is created only for runs with a window, since an unattended run ends before
// it.
class UI_InstallSuccess : public HostedPageBase {
 public:
  DuiLib::CControlUI* Root() const { return root_; }
  bool OnPageClick(DuiLib::TNotifyUI& msg);

 protected:
  const char* GetWindowClassName() const override { return "UI_InstallSuccess"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"UI_InstallSuccess.xml"; }
  LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
  LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

 private:
  DuiLib::CControlUI* root_ = nullptr;
  DuiLib::CControlUI* closeButton_ = nullptr;
  DuiLib::CControlUI* miniButton_ = nullptr;
  DuiLib::CControlUI* openButton_ = nullptr;
};
