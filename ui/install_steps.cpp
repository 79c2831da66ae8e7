// The order of the installation around the extraction: the passes that produce records run
// one at a time, and each pass's records are carried out before the next pass runs, so a
// Presetup program runs before Delete and both before anything is extracted.
#include "ui/install_steps.h"

#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "files/error_state.h"
#include "install/installation_flow.h"
#include "install/script_passes.h"
#include "res/resource_ids.h"
#include "ui/dialog_parts.h"
#include "ui/elevation.h"
#include "ui/module_state.h"
#include "ui/windows_script_system.h"

static SfxSettings* settings() { return &moduleState.settings; }

bool runTempFolderPass(HWND dialog) {
  SfxSettings* const state = settings();
  runScript(moduleComment(), PASS_TEMP_FOLDER, nullptr, windowsScriptSystem(), state, nullptr);
  if (state->cancelState != CANCEL_NONE) return false;
  if (dialog != nullptr && state->tempMode) {
    EnableWindow(GetDlgItem(dialog, STARTDLG_BROWSE), FALSE);
    EnableWindow(GetDlgItem(dialog, STARTDLG_DESTINATION), FALSE);
  }
  return true;
}

// The destination as a full path, so a remembered one means the same folder next time.
static void rememberDestination(const char* destination) {
  const SfxSettings* const state = settings();
  if (!state->savePath || state->scriptPath[0] == 0) return;
  char valueName[NAME_CAPACITY];
  rememberedPathName(state->scriptPath, valueName);
  writeRememberedPath(valueName, destination);
}

// Runs pass over the script into empty records.
static void runLaterPass(ScriptPass pass, const char* destination, ScriptActions* actions) {
  scriptActionsRelease(actions);
  scriptActionsInit(actions);
  runScript(moduleComment(), pass, destination, windowsScriptSystem(), settings(), actions);
}

void readCurrentFolder(char* folder) {
  const DWORD length = GetCurrentDirectoryA(NAME_CAPACITY, folder);
  if (length == 0 || length >= DWORD(NAME_CAPACITY)) folder[0] = 0;
}

void chooseDestination(char* destination) {
  const SfxSettings* const state = settings();
  const char* chosen = state->tempFolder;
  if (chosen[0] == 0) chosen = state->destPath;
  if (chosen[0] == 0) chosen = state->proposedPath;
  if (chosen[0] != 0) {
    copyUpTo(destination, chosen, NAME_CAPACITY);
  } else {
    readCurrentFolder(destination);
  }
}

// With the destination as the current folder: remembers it (SavePath), runs the presetup
// and delete passes, the extraction, the shortcut pass and, after an extraction without
// errors or cancel, the setup pass. Runs the same in silent mode.
static void runInstallation() {
  SfxSettings* const state = settings();
  char destination[NAME_CAPACITY];
  readCurrentFolder(destination);
  rememberDestination(destination);
  ScriptActions actions;
  scriptActionsInit(&actions);
  runLaterPass(PASS_PRESETUP, destination, &actions);
  launchPrograms(&actions.launches, "Presetup");
  runLaterPass(PASS_DELETE, destination, &actions);
  deleteEntries(&actions.deletions);
  // A run that failed (an archive it could not read, an output it could not write) ends
  // the installation there: no shortcuts, no Setup program.
  const bool extracted = runExtraction(state);
  if (extracted) {
    runLaterPass(PASS_SHORTCUT, destination, &actions);
    createShortcuts(&actions.shortcuts);
  }
  if (extracted && state->cancelState == CANCEL_NONE && state->errorMessageCount == 0) {
    runLaterPass(PASS_SETUP, destination, &actions);
    launchPrograms(&actions.launches, "Setup");
  }
  scriptActionsRelease(&actions);
}

static void reportInaccessible(HWND dialog, const char* destination) {
  char text[NAME_CAPACITY + 256];
  formatText(text, sizeof(text), "\"%s\"\n%s", destination, loadText(MSG_FOLDER_NOT_ACCESSIBLE));
  errorStateRecord(EXIT_WARNING);
  ++settings()->errorMessageCount;
  showBox(dialog, text, loadText(MSG_ERROR_CAPTION), MB_OK | MB_ICONEXCLAMATION, IDOK);
}

InstallOutcome installInto(HWND dialog, const char* destination) {
  SfxSettings* const state = settings();
  const DestinationAccess access =
      destination[0] == 0 ? DESTINATION_NOT_ACCESSIBLE : prepareDestination(destination, state->elevated);
  if (access != DESTINATION_USABLE) {
    if (access != DESTINATION_DENIED || !relaunchElevated(dialog, destination)) reportInaccessible(dialog, destination);
    return INSTALL_ELSEWHERE;
  }
  state->extracting = true;
  runInstallation();
  state->extracting = false;
  return shouldEnterCloseMode(state) ? INSTALL_WITH_ERRORS : INSTALL_DONE;
}

void removeTempFolder() {
  SfxSettings* const state = settings();
  if (!state->tempMode || state->keepTempFolder || state->tempFolder[0] == 0) return;
  // The folder is the current one; a folder in use cannot be removed.
  char parent[NAME_CAPACITY];
  copyUpTo(parent, state->tempFolder, NAME_CAPACITY);
  removeName(parent);
  SetCurrentDirectoryA(parent);
  removeFolderTree(state->tempFolder);
  state->tempFolder[0] = 0;
}
