// The order of the installation around the extraction: the passes that produce records run
// one at a time, and each pass's records are carried out before the next pass runs, so a
// Presetup program runs before Delete and both before anything is extracted.
#include "ui/install_steps.h"

#include "base/path_names.h"
#include "base/strings.h"
#include "install/installation_flow.h"
#include "install/script_passes.h"
#include "res/resource_ids.h"
#include "ui/module_state.h"
#include "ui/windows_script_system.h"

static SfxSettings* settings() { return &moduleState.settings; }

bool runTempFolderPass(HWND dialog) {
  SfxSettings* const state = settings();
  runScript(moduleComment(), PASS_TEMP_FOLDER, nullptr, windowsScriptSystem(), state, nullptr);
  if (state->cancelState != CANCEL_NONE) return false;
  if (state->tempFolder[0] != 0) SetDlgItemTextA(dialog, STARTDLG_DESTINATION, state->tempFolder);
  if (state->tempMode) {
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
  destroyScriptActions(actions);
  initScriptActions(actions);
  runScript(moduleComment(), pass, destination, windowsScriptSystem(), settings(), actions);
}

void runInstallation() {
  SfxSettings* const state = settings();
  char destination[NAME_CAPACITY];
  const DWORD length = GetCurrentDirectoryA(NAME_CAPACITY, destination);
  if (length == 0 || length >= DWORD(NAME_CAPACITY)) destination[0] = 0;
  rememberDestination(destination);
  ScriptActions actions;
  initScriptActions(&actions);
  runLaterPass(PASS_PRESETUP, destination, &actions);
  launchPrograms(&actions.launches);
  runLaterPass(PASS_DELETE, destination, &actions);
  deleteEntries(&actions.deletions);
  runExtraction(state);
  runLaterPass(PASS_SHORTCUT, destination, &actions);
  createShortcuts(&actions.shortcuts);
  if (state->cancelState == CANCEL_NONE && state->errorMessageCount == 0) {
    runLaterPass(PASS_SETUP, destination, &actions);
    launchPrograms(&actions.launches);
  }
  destroyScriptActions(&actions);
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
