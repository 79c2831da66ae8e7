// Starting the elevated copy and waiting for processes the module started.
#include "ui/elevation.h"

#include <shellapi.h>

#include "base/strings.h"
#include "install/installation_flow.h"
#include "ui/module_state.h"

// How long the new copy may take to be ready for input, and the pause after it, so its
// window is up before this one goes away.
const DWORD ELEVATED_IDLE_WAIT_MS = 10000;
const DWORD ELEVATED_SETTLE_MS = 500;
const DWORD PROCESS_POLL_MS = 10;

bool relaunchElevated(HWND dialog, const char* destination) {
  char parameters[4 * NAME_CAPACITY + PASSWORD_CAPACITY];
  if (!formatElevationParameters(&moduleState.settings, destination, parameters, sizeof(parameters))) return false;
  char program[NAME_CAPACITY];
  const DWORD length = GetModuleFileNameA(nullptr, program, NAME_CAPACITY);
  if (length == 0 || length >= DWORD(NAME_CAPACITY)) return false;
  SHELLEXECUTEINFOA launch = {};
  launch.cbSize = sizeof(launch);
  launch.fMask = SEE_MASK_NOCLOSEPROCESS;
  launch.hwnd = dialog;
  launch.lpVerb = "runas";
  launch.lpFile = program;
  launch.lpParameters = parameters;
  launch.lpDirectory = ".";
  launch.nShow = SW_SHOWNORMAL;
  const bool started = ShellExecuteExA(&launch) && launch.hProcess != nullptr;
  memFill(parameters, 0, sizeof(parameters));  // it may have held the password
  if (!started) return false;
  WaitForInputIdle(launch.hProcess, ELEVATED_IDLE_WAIT_MS);
  Sleep(ELEVATED_SETTLE_MS);
  moduleState.elevatedProcess = launch.hProcess;
  return true;
}

// Queued messages are taken off and dropped, not dispatched: the windows of this copy must
// not react while another process does the work.
void waitForProcess(HANDLE process) {
  while (WaitForSingleObject(process, PROCESS_POLL_MS) == WAIT_TIMEOUT) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
  }
}
