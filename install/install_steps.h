// Runs the install run's main-thread steps on a window's timer ticks, in
// order, a short tick's worth at a time, so that the window repaints and
// takes input between them: a user must never see a frozen, greyed-out
// installer while it registers.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>

namespace qx::install {

class InstallSteps {
 public:
  // Appends a step; delayMs is how long the queue waits before running it.
  // The name goes to the run's log with the time the step took.
  void Add(const char* name, std::function<void()> step, UINT delayMs = 0);
  // Schedules the next step on `window` (TIMER_INSTALL_STEP).
  void Start(HWND window);
  // The timer's tick: runs the next step, and those after it without a
  // delay while the tick is short; schedules the rest. A step may add more.
  void OnTimer(HWND window);
  // Runs every waiting step at once, for when the run must end now.
  void RunAllNow(HWND window);
  // Drops every waiting step, for when the run is undone or ends; a step
  // that calls it is logged as the one that ended the run.
  void Clear(HWND window);
  bool Pending() const { return !steps_.empty(); }

 private:
  struct Step {
    const char* name;
    std::function<void()> run;
    UINT delayMs;
  };
  void Run(const Step& step);

  std::deque<Step> steps_;
  bool cleared_ = false;  // Clear was called: the run ends
};

}  // namespace qx::install
