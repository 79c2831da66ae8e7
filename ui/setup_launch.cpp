// Setup and Presetup programs started through the shell: programs, documents with the
// program associated with them, .inf files with their "Install" verb. The script pass has
// named each by a full path in the destination (or the temporary folder), so the shell never
// looks along the search path for it.
#include <windows.h>

#include <shellapi.h>

#include "base/strings.h"
#include "ui/elevation.h"
#include "ui/install_steps.h"
#include "ui/module_state.h"
#include "ui/run_log.h"

static const char INSTALL_VERB[] = "Install";
// Keep the process handle to wait on, let DDE conversations end, connect network drives.
const ULONG LAUNCH_MASK = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_CONNECTNETDRV;
// How long a new program may take to be ready for input before the wait for its end starts.
const DWORD INPUT_IDLE_TIMEOUT = 2000;

// The first attempt shows no error box of the system's; a second one lets the system tell
// the user why the program could not be started.
static bool startProgram(const LaunchRequest* request, ULONG mask, SHELLEXECUTEINFOA* info) {
  memFill(info, 0, sizeof(*info));
  info->cbSize = sizeof(*info);
  info->fMask = mask;
  info->lpVerb = request->installVerb ? INSTALL_VERB : nullptr;
  info->lpFile = request->file;
  info->lpParameters = request->parameters[0] != 0 ? request->parameters : nullptr;
  info->nShow = SW_SHOWNORMAL;
  return ShellExecuteExA(info) != FALSE;
}

static void launchProgram(const LaunchRequest* request, const char* kind) {
  writeRunLogFormat("%s: %s %s", kind, request->file, request->parameters);
  SHELLEXECUTEINFOA info;
  if (!startProgram(request, LAUNCH_MASK | SEE_MASK_FLAG_NO_UI, &info) && !startProgram(request, LAUNCH_MASK, &info)) {
    writeRunLogFormat("%s: cannot start %s (error %u)", kind, request->file, unsigned(GetLastError()));
    return;
  }
  const HWND dialog = moduleState.mainDialog;
  const bool hidden = request->waitForExit && dialog != nullptr && IsWindowVisible(dialog);
  if (hidden) ShowWindow(dialog, SW_HIDE);
  if (info.hProcess != nullptr) {
    if (request->waitForExit) {
      WaitForInputIdle(info.hProcess, INPUT_IDLE_TIMEOUT);
      waitForProcess(info.hProcess);
      DWORD code = 0;
      if (GetExitCodeProcess(info.hProcess, &code)) writeRunLogFormat("%s: %s ended with %u", kind, request->file, unsigned(code));
    }
    CloseHandle(info.hProcess);
  }
  // A document's program may still be starting when the shell returns.
  if (request->graceMilliseconds != 0) Sleep(request->graceMilliseconds);
  if (hidden) ShowWindow(dialog, SW_SHOWNORMAL);
}

void launchPrograms(const GrowArray<LaunchRequest>* launches, const char* kind) {
  for (uint32_t i = 0; i < launches->size; ++i) launchProgram(&launches->data[i], kind);
}
