// The licence dialog: the script's licence text in the HTML view, Accept and Decline.
#include "ui/license_dialog.h"

#include "base/memory.h"
#include "install/script_passes.h"
#include "res/resource_ids.h"
#include "ui/dialog_parts.h"
#include "ui/localization.h"
#include "ui/module_state.h"
#include "ui/run_log.h"
#include "ui/windows_script_system.h"

// False when the script gives no licence: the dialog ends at once, accepted.
static bool initLicenseDialog(HWND dialog) {
  showModuleImages(dialog, LICENSE_BITMAP);
  SfxSettings* const settings = &moduleState.settings;
  runScript(moduleComment(), PASS_LICENSE, nullptr, windowsScriptSystem(), settings, nullptr);
  if (settings->licenseText == nullptr) return false;
  if (settings->licenseTitle[0] != 0) SetWindowTextA(dialog, settings->licenseTitle);
  showDialogText(&moduleState.licenseView, dialog, LICENSE_TEXT, settings->licenseText);
  memFree(settings->licenseText);
  settings->licenseText = nullptr;
  return true;
}

static INT_PTR CALLBACK licenseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  localizeDialogMessage(dialog, message, "LICENSEDLG");
  switch (message) {
    case WM_INITDIALOG:
      if (!initLicenseDialog(dialog)) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      // Focus on Accept, so the text is read, not shown selected.
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        writeRunLog(LOWORD(wParam) == IDOK ? "Licence accepted" : "Licence declined");
        EndDialog(dialog, LOWORD(wParam) == IDOK);
      }
      return TRUE;
    default: return FALSE;
  }
}

bool askLicense() { return runModalDialog("LICENSEDLG", nullptr, licenseDialogProc, 0) == 1; }
