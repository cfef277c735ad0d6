#include "payload/extract_worker.h"

#include <atomic>
#include <cstdint>
#include <thread>

#include "install/messages.h"
#include "payload/extract.h"
#include "win/scoped.h"

namespace qx::payload {
namespace {

// Set before the worker starts; the progress callback is a plain function.
std::atomic<ReportWindow> g_reportWindow{nullptr};
// Signalled when the worker's thread has ended; made when it starts.
win::ScopedHandle g_workerEnded;

void Post(UINT message, WPARAM wParam) {
  const ReportWindow window = g_reportWindow.load();
  if (HWND hwnd = window ? window() : nullptr) ::PostMessageA(hwnd, message, wParam, 0);
}

void OnExtractProgress(int percent) { Post(install::WM_INSTALL_PROGRESS, static_cast<WPARAM>(percent)); }

void ExtractThreadProc(const std::string& installFolder) {
  CExtractManager::GetInstance().SetProgressCallback(OnExtractProgress);
  const OwnPayload own = LocateOwnPayload();
  const int32_t result = ExtractPayload(own.file, installFolder, own.searchStart);
  // Success posts nothing more: the last progress event (100) said it.
  if (result != kExtractOk && !CExtractManager::GetInstance().StopRequested())
    Post(install::WM_EXTRACT_FAILED, static_cast<WPARAM>(static_cast<intptr_t>(result)));
  ::SetEvent(g_workerEnded.Get());
}

}  // namespace

void StartExtractWorker(std::string installFolder, ReportWindow reportWindow) {
  g_reportWindow.store(reportWindow);
  if (!g_workerEnded.Valid()) g_workerEnded.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread(ExtractThreadProc, std::move(installFolder)).detach();
}

bool StopExtractWorker(DWORD milliseconds) {
  if (!g_workerEnded.Valid()) return true;
  CExtractManager::GetInstance().RequestStop();
  return ::WaitForSingleObject(g_workerEnded.Get(), milliseconds) == WAIT_OBJECT_0;
}

}  // namespace qx::payload
