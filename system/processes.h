// Finding and ending running programs by executable file name.
#pragma once

#include <string>
#include <vector>

namespace qx {

// Whether a running process has this executable name, ASCII letters
// compared without case. False for a null name.
bool IsProcessRunning(const char* name);

// Ends every process with exactly this executable name (case-sensitive).
// True when every termination succeeded, also when none matched; on the
// first failure the scan stops and the result is false. Does not wait.
bool KillProcessByName(const char* name);

// The full path of a process's executable; "" when it cannot be read (the
// process ended, or it is protected from this one).
std::wstring ProcessImagePath(unsigned long processId);

// Every running process whose executable path can be read.
struct RunningImage {
  unsigned long processId = 0;
  std::wstring path;
};
std::vector<RunningImage> RunningImages();

// How long what was ended gets to let go of its files before the next step.
constexpr unsigned kSettleAfterProductStopMs = 300;

// Ends the programs of the settings' kill list (KILL_PROGRESS/Progress,
// ";"-separated). Reports nothing.
void EndProductProcesses();
// EndProductProcesses, then the settling wait, on the caller's thread.
void StopProductProcesses();

}  // namespace qx
