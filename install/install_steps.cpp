#include "install/install_steps.h"

#include "install/messages.h"
#include "win/debug_log.h"
#include "win/run_log.h"

namespace qx::install {

void InstallSteps::Add(const char* name, std::function<void()> step, UINT delayMs) {
  steps_.push_back({name, std::move(step), delayMs});
}

void InstallSteps::Run(const Step& step) {
  const DWORD began = ::GetTickCount();
  cleared_ = false;
  step.run();
  const DWORD took = ::GetTickCount() - began;
  win::DebugLog("install: a step took %lu ms\n", took);
  if (cleared_)
    win::RunLogF("step %s: the run ends here (%lu ms)", step.name, took);
  else
    win::RunLogF("step %s: done in %lu ms", step.name, took);
}

void InstallSteps::Start(HWND window) {
  if (steps_.empty()) return;
  // A timer message comes after waiting paints and input, unlike a posted one.
  ::SetTimer(window, TIMER_INSTALL_STEP, steps_.front().delayMs > 0 ? steps_.front().delayMs : USER_TIMER_MINIMUM,
             nullptr);
}

void InstallSteps::OnTimer(HWND window) {
  ::KillTimer(window, TIMER_INSTALL_STEP);
  // Steps without a delay run on in the same tick while it is short and no
  // input or message waits: a timer tick apiece cost ~10 ms a step.
  constexpr DWORD kTickBudgetMs = 16;
  if (steps_.empty()) return;
  const DWORD began = ::GetTickCount();
  do {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    Run(step);
  } while (!cleared_ && !steps_.empty() && steps_.front().delayMs == 0 && ::GetTickCount() - began < kTickBudgetMs &&
           HIWORD(::GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) == 0);
  Start(window);
}

void InstallSteps::Clear(HWND window) {
  ::KillTimer(window, TIMER_INSTALL_STEP);
  steps_.clear();
  cleared_ = true;
}

void InstallSteps::RunAllNow(HWND window) {
  ::KillTimer(window, TIMER_INSTALL_STEP);
  while (!steps_.empty()) {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (step.delayMs > 0) ::Sleep(step.delayMs);
    Run(step);
  }
}

}  // namespace qx::install
