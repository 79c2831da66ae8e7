// The module's main function: start-up (switches, the environment variables of the setup
// program, images, control libraries), the start dialog, and the teardown that ends in the
// exit code of the error state.
#include "app/sfx_main.h"

#include <windows.h>

#include <commctrl.h>

#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/strings.h"
#include "files/error_state.h"
#include "install/installation_flow.h"
#include "install/module_command_line.h"
#include "install/script_passes.h"
#include "os/os.h"
#include "res/resource_ids.h"
#include "ui/dialog_parts.h"
#include "ui/elevation.h"
#include "ui/hidden_installation.h"
#include "ui/install_steps.h"
#include "ui/localization.h"
#include "ui/module_state.h"
#include "ui/run_log.h"
#include "ui/start_dialog.h"
#include "ui/system_libraries.h"
#include "ui/windows_script_system.h"

ModuleState moduleState;

// The rich-edit libraries stay loaded while the dialog exists.
static HMODULE richEdit32 = nullptr;
static HMODULE richEdit20 = nullptr;

// Every control class the start dialog and the prompts use.
const DWORD ALL_CONTROL_CLASSES = 0x7FF;
typedef BOOL(WINAPI* InitCommonControlsExFunction)(const INITCOMMONCONTROLSEX*);

// The switches, and the command line and own file name for the setup program to read.
static void readStartSettings() {
  SfxSettings* const settings = &moduleState.settings;
  const char* const commandLine = GetCommandLineA();
  if (commandLine != nullptr) {
    parseModuleCommandLine(commandLine, settings);
    SetEnvironmentVariableA("sfxcmd", commandLine);
  }
  if (osProgramFileName(settings->moduleFileName, NAME_CAPACITY)) {
    SetEnvironmentVariableA("sfxname", settings->moduleFileName);
  }
}

static void loadImages(HINSTANCE instance) {
  moduleState.icon = LoadIconA(instance, MAKEINTRESOURCEA(MODULE_ICON));
  moduleState.bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(MODULE_BITMAP));
}

static void loadControlLibraries() {
  richEdit32 = loadSystemLibrary("riched32.dll");
  richEdit20 = loadSystemLibrary("riched20.dll");
  InitCommonControls();
  const HMODULE controls = loadSystemLibrary("comctl32.dll");
  if (controls == nullptr) return;
  const auto initEx = systemFunction<InitCommonControlsExFunction>(controls, "InitCommonControlsEx");
  if (initEx != nullptr) {
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ALL_CONTROL_CLASSES};
    initEx(&classes);
  }
  FreeLibrary(controls);
}

// The archive comment and its early pass, before any window: whether the run shows one at
// all depends on them (Silent). What this logs waits for the start dialog, if one comes.
// False when the user declined the password of encrypted headers: the run ends there.
static bool readScript() {
  const CommentRead read = readArchiveComment(moduleState.settings.moduleFileName, &moduleState.comment);
  if (read == COMMENT_READ) {
    runScript(moduleComment(), PASS_EARLY, nullptr, windowsScriptSystem(), &moduleState.settings, nullptr);
  }
  return read != COMMENT_CANCELLED;
}

// The elevated copy did the work: its exit code counts as this copy's own.
static void waitForElevatedCopy() {
  const HANDLE copy = moduleState.elevatedProcess;
  if (copy == nullptr) return;
  waitForProcess(copy);
  DWORD code = 0;
  if (GetExitCodeProcess(copy, &code)) {
    writeRunLogFormat("The elevated copy ended with %u", unsigned(code));
    recordElevatedCopyCode(&moduleState.settings, code);
  }
  CloseHandle(copy);
}

// Teardown after the dialog; the exit code is the recorded one, or 255 after a cancel.
static int shutDown(bool logUsable) {
  moduleState.mainDialog = nullptr;
  htmlViewRelease(&moduleState.licenseView);
  htmlViewRelease(&moduleState.textView);
  if (richEdit32 != nullptr) FreeLibrary(richEdit32);
  if (richEdit20 != nullptr) FreeLibrary(richEdit20);
  SfxSettings* const settings = &moduleState.settings;
  arrayClear(&moduleState.comment);
  if (moduleState.icon != nullptr) DestroyIcon(moduleState.icon);
  if (moduleState.bitmap != nullptr) DeleteObject(moduleState.bitmap);
  removeTempFolder();
  waitForElevatedCopy();
  // A log that could not be written leaves a warning; the run itself went on.
  if (!logUsable) errorStateRecord(EXIT_WARNING);
  const int code = finalExitCode(settings);
  writeRunLogFormat("Ended with exit code %d", code);
  settings->cancelState = CANCEL_CLOSED;
  sfxSettingsRelease(settings);
  return code;
}

// The run log, when -log asks for one; a log that cannot be written is said once.
static bool startRunLog() {
  const bool usable = openRunLog();
  if (!usable) {
    char text[NAME_CAPACITY + 256];
    formatText(text, sizeof(text), loadText(MSG_CANNOT_CREATE), moduleState.settings.logPath);
    showBox(nullptr, text, loadText(MSG_ERROR_CAPTION), MB_OK | MB_ICONEXCLAMATION, IDOK);
  }
  writeRunLogFormat("Started %s", moduleState.settings.moduleFileName);
  return usable;
}

int sfxMain() {
  errorStateReset();
  sfxSettingsInit(&moduleState.settings);
  arrayInit(&moduleState.comment);
  restrictLibrarySearch();
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  readStartSettings();
  loadModuleCatalog(moduleState.settings.moduleFileName);
  const bool logUsable = startRunLog();
  loadImages(instance);
  loadControlLibraries();
  if (!readScript()) return shutDown(logUsable);
  if (moduleState.settings.silentMode == SILENT_HIDDEN) {
    runHiddenInstallation();
  } else {
    runStartDialog();
  }
  return shutDown(logUsable);
}
