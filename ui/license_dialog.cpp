// The licence dialog: the script's licence text (as plain text for now), Accept and Decline.
#include "ui/license_dialog.h"

#include "base/memory.h"
#include "install/plain_text.h"
#include "install/script_passes.h"
#include "res/resource_ids.h"
#include "ui/module_state.h"
#include "ui/windows_script_system.h"

// A licence is shown up to this size.
const int LICENSE_CAPACITY = 65536;

static void showLicense(HWND dialog, const char* html) {
  char* const plain = static_cast<char*>(memAlloc(LICENSE_CAPACITY));
  if (plain == nullptr) return;
  htmlToPlainText(html, plain, LICENSE_CAPACITY);
  SetDlgItemTextA(dialog, LICENSE_TEXT, plain);
  memFree(plain);
}

// False when the script gives no licence: the dialog ends at once, accepted.
static bool initLicenseDialog(HWND dialog) {
  if (moduleState.icon != nullptr) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(moduleState.icon));
  if (moduleState.bitmap != nullptr) {
    SendDlgItemMessageA(dialog, LICENSE_BITMAP, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(moduleState.bitmap));
  }
  SfxSettings* const settings = &moduleState.settings;
  const char* const script =
      moduleState.comment.size != 0 ? reinterpret_cast<const char*>(moduleState.comment.data) : nullptr;
  runScript(script, PASS_LICENSE, nullptr, windowsScriptSystem(), settings, nullptr);
  if (settings->licenseText == nullptr) return false;
  if (settings->licenseTitle[0] != 0) SetWindowTextA(dialog, settings->licenseTitle);
  showLicense(dialog, settings->licenseText);
  memFree(settings->licenseText);
  settings->licenseText = nullptr;
  return true;
}

static INT_PTR CALLBACK licenseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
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
      if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
      return TRUE;
    default: return FALSE;
  }
}

bool askLicense(HINSTANCE instance) {
  return DialogBoxParamA(instance, "LICENSEDLG", nullptr, licenseDialogProc, 0) == 1;
}
