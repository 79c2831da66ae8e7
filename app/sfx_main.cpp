// The module's main function: start-up (switches, the environment variables of the setup
// program, images, control libraries), the start dialog, and the teardown that ends in the
// exit code of the error state.
#include "app/sfx_main.h"

#include <windows.h>

#include <commctrl.h>

#include "base/strings.h"
#include "files/error_state.h"
#include "install/installation_flow.h"
#include "install/module_command_line.h"
#include "os/os.h"
#include "res/resource_ids.h"
#include "ui/elevation.h"
#include "ui/install_steps.h"
#include "ui/localization.h"
#include "ui/module_state.h"
#include "ui/start_dialog.h"
#include "ui/system_libraries.h"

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

// Teardown after the dialog; the exit code is the recorded one, or 255 after a cancel.
static int shutDown() {
  moduleState.mainDialog = nullptr;
  destroyHtmlView(&moduleState.licenseView);
  destroyHtmlView(&moduleState.textView);
  if (richEdit32 != nullptr) FreeLibrary(richEdit32);
  if (richEdit20 != nullptr) FreeLibrary(richEdit20);
  SfxSettings* const settings = &moduleState.settings;
  arrayClear(&moduleState.comment);
  if (moduleState.icon != nullptr) DestroyIcon(moduleState.icon);
  if (moduleState.bitmap != nullptr) DeleteObject(moduleState.bitmap);
  removeTempFolder();
  const int code = finalExitCode(settings);
  settings->cancelState = CANCEL_CLOSED;
  destroySfxSettings(settings);
  // This copy ends with its own code, after the elevated copy that did the work.
  if (moduleState.elevatedProcess != nullptr) {
    waitForProcess(moduleState.elevatedProcess);
    CloseHandle(moduleState.elevatedProcess);
  }
  return code;
}

int sfxMain() {
  errorStateReset();
  initSfxSettings(&moduleState.settings);
  arrayInit(&moduleState.comment);
  restrictLibrarySearch();
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  readStartSettings();
  loadModuleCatalog(moduleState.settings.moduleFileName);
  loadImages(instance);
  loadControlLibraries();
  runStartDialog(instance);
  return shutDown();
}
