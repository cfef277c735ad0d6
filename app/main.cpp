// Entry point: hands the skin to the UI layer, runs the start-up guards,
// checks the installer's own archive and runs the main window's modal loop,
// then ends without any clean-up.
#include <windows.h>

#include "app/dll_search.h"
#include "app/folder_ops.h"
#include "app/resource_ids.h"
#include "app/startup_guards.h"
#include "app/work_folder.h"
#include "dui/dui_app.h"
#include "install/install_transaction.h"
#include "payload/own_archive.h"
#include "ui/ui_home_page.h"
#include "win/own_resource.h"

namespace {

// Created hidden: it shows only once the archive behind the image passed.
constexpr DWORD kMainWindowStyle = 0x96CA0000 & ~WS_VISIBLE;
constexpr wchar_t kDamagedMessage[] = L"安装程序不完整或已损坏，请重新下载。";

// A download cut short or damaged ends here, before the home page shows and
// before anything is removed or installed. The work folder the window's
// creation wrote goes again when this run made it.
void RefuseDamagedInstaller(UI_HomePage& window, bool workFolderWasNew) {
  if (workFolderWasNew) {
    window.CodecLibrary().Release();
    qx::CleanWorkFolder();
  }
  qx::ShowStartupMessage(kDamagedMessage, qx::kInstallerCaption, MB_OK | MB_ICONERROR);
  ::TerminateProcess(::GetCurrentProcess(), 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  qx::RestrictDllSearchToSystemFolder();

  std::string_view skin = qx::win::OwnResource(QX_RES_SKIN_ZIP, "ZIP");
  if (!skin.empty()) {
    DuiLib::CPaintManagerUI::SetInstance(instance);
    DuiLib::CWndShadow::Initialize(instance);
    DuiLib::CPaintManagerUI::SetResourceZip(skin.data(), skin.size());
  } else {
    ::MessageBoxW(nullptr, L"加载资源失败!", L"错误", MB_OK | MB_ICONERROR);
  }

  if (qx::RunStartupGuards() != qx::StartupVerdict::kProceed) return 0;

  // A run that was killed or lost its power is finished or undone first,
  // whatever this copy of the installer carries.
  const std::wstring recovered = qx::install::FinishInterruptedInstall();
  if (!recovered.empty()) qx::ShowStartupMessage(recovered.c_str(), qx::kInstallerCaption, MB_OK | MB_ICONINFORMATION);

  const bool workFolderWasNew = !qx::FolderExists(qx::WorkFolderPath());
  UI_HomePage window;
  // Its creation loads the settings, and with them the marker that finds the archive.
  window.Create(nullptr, "QXInstall", kMainWindowStyle, WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                CW_USEDEFAULT);
  if (qx::payload::CheckOwnArchive().verdict != qx::payload::EnvelopeVerdict::kWhole) {
    RefuseDamagedInstaller(window, workFolderWasNew);
    return 1;
  }
  qx::EnsureAppDataFolder();
  window.CenterWindow();
  window.ShowModal();
  ::TerminateProcess(::GetCurrentProcess(), 0);
  return 0;
}
