// The windowless installation. A deployment tool often runs the module where no window can
// be made (no display, a service account): nothing here depends on one, so such a run
// installs as it would with a display.
#include "ui/hidden_installation.h"

#include <windows.h>

#include "base/memory.h"
#include "install/script_passes.h"
#include "ui/install_steps.h"
#include "ui/module_state.h"
#include "ui/start_dialog.h"
#include "ui/windows_script_system.h"

void showLogInCloseMode() {
  if (moduleState.settings.noBoxes) return;
  moduleState.settings.closeMode = true;
  runStartDialog();
}

void runHiddenInstallation() {
  SfxSettings* const state = &moduleState.settings;
  if (moduleComment() != nullptr) {
    // Title and Text have nowhere to show; Path proposes the destination.
    runScript(moduleComment(), PASS_DIALOG, nullptr, windowsScriptSystem(), state, nullptr);
    memFree(state->displayText);
    state->displayText = nullptr;
    if (!runTempFolderPass(nullptr)) return;
  }
  char destination[NAME_CAPACITY];
  chooseDestination(destination);
  if (installInto(nullptr, destination) != INSTALL_WITH_ERRORS || state->noBoxes) return;
  showErrorSummary(nullptr);
  showLogInCloseMode();
}
