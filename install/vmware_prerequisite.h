// The VMware Workstation prerequisite: stopping its programs, deciding
// whether its setup must run, running that setup silently on a worker
// thread, and removing the setup files afterwards.
#pragma once

#include <windows.h>

#include <string>

namespace qx::install {

// How long VMware's ended programs get to let go of their files.
constexpr unsigned kSettleAfterVMwareStopMs = 200;

// Ends vmware-vmx.exe, vmware.exe and vmplayer.exe where running (the
// caller waits kSettleAfterVMwareStopMs before the next step).
void StopVMwareProcesses();

// True unless VMware Workstation 14 is installed (App Paths entry present
// and ProductVersion's major number 14).
bool VMwareNeeded();

// Before the setup runs: ends vmware-vmx.exe and vmware.exe.
void StopVMwareForSetup();

// Starts a detached worker that waits kSettleAfterVMwareStopMs (after
// StopVMwareForSetup), writes install folder\Vmware.bat, runs it
// hidden, waits for it without a time limit and posts WM_VMWARE_SETUP_DONE
// to the window that reportWindow names at that moment. Returns at once.
void StartPrerequisiteWorker(const std::string& installFolder, HWND (*reportWindow)());

// Deletes install folder\Vmware.bat and \Vmware14.exe; failures are ignored.
void RemoveVMwareSetupFiles(const std::string& installFolder);

// Whether a VMware14.exe runs (the setup, from any folder): its files must
// not go from under it.
bool PrerequisiteSetupRunning();

}  // namespace qx::install
