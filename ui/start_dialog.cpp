// The start dialog: destination, comment text, progress and the message log, Install and
// Cancel. A switch calls one small handler per message and command.
#include "ui/start_dialog.h"

#include <commctrl.h>
#include <richedit.h>
#include <shlobj.h>

#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/strings.h"
#include "files/error_state.h"
#include "install/installation_flow.h"
#include "install/script_passes.h"
#include "res/resource_ids.h"
#include "ui/dialog_parts.h"
#include "ui/install_steps.h"
#include "ui/license_dialog.h"
#include "ui/localization.h"
#include "ui/message_log.h"
#include "ui/module_state.h"
#include "ui/windows_script_system.h"

// The rich-edit control that replaces the template's plain edit control.
static const char RICH_EDIT_CLASS[] = "RichEdit";
const DWORD RICH_EDIT_STYLE = 0x50A10844;  // child, visible, border, scroll, read-only, multi-line
// Enough for any log an extraction writes.
const LPARAM LOG_TEXT_LIMIT = 4194304;
// The six pieces of the default help text fit here with room to spare.
const int HELP_TEXT_CAPACITY = 1024;
const int PROGRESS_RANGE_END = 100;

static SfxSettings& settings() { return moduleState.settings; }

// Puts a rich-edit control where the template's text area is, so error lines can be
// coloured; the plain control stays when the rich edit cannot be made.
static void replaceTextArea(HWND dialog) {
  const HWND old = GetDlgItem(dialog, STARTDLG_TEXT);
  RECT area;
  GetWindowRect(old, &area);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
  SetWindowLongPtrA(old, GWLP_ID, 0);
  const HWND rich = CreateWindowExA(0, RICH_EDIT_CLASS, "", RICH_EDIT_STYLE, area.left, area.top,
                                    area.right - area.left + 1, area.bottom - area.top + 1, dialog,
                                    reinterpret_cast<HMENU>(STARTDLG_TEXT), GetModuleHandleA(nullptr), nullptr);
  if (rich == nullptr) {
    SetWindowLongPtrA(old, GWLP_ID, STARTDLG_TEXT);
    return;
  }
  SetWindowPos(rich, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DestroyWindow(old);
  SendMessageA(rich, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
  SendMessageA(rich, EM_EXLIMITTEXT, 0, LOG_TEXT_LIMIT);
}

static void showDestination(HWND dialog) {
  char folder[NAME_CAPACITY];
  chooseDestination(folder);
  SetDlgItemTextA(dialog, STARTDLG_DESTINATION, folder);
}

// The default help text, in six pieces joined with blanks.
static void showDefaultText(HWND dialog) {
  char html[HELP_TEXT_CAPACITY];
  html[0] = 0;
  for (uint32_t id = MSG_HELP_FIRST; id <= MSG_HELP_LAST; ++id) {
    if (strLength(html) + 1 + strLength(loadText(id)) >= HELP_TEXT_CAPACITY) break;
    strAppend(strAppend(html, " "), loadText(id));
  }
  showDialogText(&moduleState.textView, dialog, STARTDLG_TEXT, html);
}

// The dialog pass: Title, Text and Path of the script change the dialog.
static void applyDialogPass(HWND dialog) {
  SfxSettings* const state = &settings();
  runScript(moduleComment(), PASS_DIALOG, nullptr, windowsScriptSystem(), state, nullptr);
  if (state->hasTitle) SetWindowTextA(dialog, state->title);
  if (state->displayText != nullptr && state->silentMode == SILENT_NONE) {
    showDialogText(&moduleState.textView, dialog, STARTDLG_TEXT, state->displayText);
  }
  memFree(state->displayText);
  state->displayText = nullptr;
}

// Close mode: after an installation with errors, or a fatal stop, the log stays readable
// until the user closes the dialog.
static void enterCloseMode(HWND dialog) {
  settings().closeMode = true;
  SetDlgItemTextA(dialog, IDOK, loadText(MSG_CLOSE));
}

// The dialog made only to show the log of a run that had no window, in Close mode.
// The focus goes to Close: given to the text area, the log would show selected.
static INT_PTR initReviewDialog(HWND dialog) {
  enterCloseMode(dialog);
  EnableWindow(GetDlgItem(dialog, STARTDLG_BROWSE), FALSE);
  EnableWindow(GetDlgItem(dialog, STARTDLG_DESTINATION), FALSE);
  SetFocus(GetDlgItem(dialog, IDOK));
  return FALSE;
}

// The comment was read and its early pass run before the dialog; whatever that logged is
// shown first, in place of the default text.
static INT_PTR onInitDialog(HWND dialog) {
  moduleState.mainDialog = dialog;
  showModuleImages(dialog, STARTDLG_BITMAP);
  replaceTextArea(dialog);
  SendDlgItemMessageA(dialog, STARTDLG_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_RANGE_END));
  showDestination(dialog);
  showKeptLogLines();
  if (settings().closeMode) return initReviewDialog(dialog);
  if (!moduleState.messageMode && settings().silentMode == SILENT_NONE) showDefaultText(dialog);
  if (moduleComment() != nullptr) {
    applyDialogPass(dialog);
    // A declined licence ends the installation before anything is extracted.
    if (!askLicense()) {
      settings().cancelState = CANCEL_REQUESTED;
      EndDialog(dialog, 1);
      return TRUE;
    }
    // TempMode's question refused: nothing is extracted.
    if (!runTempFolderPass(dialog)) {
      EndDialog(dialog, 1);
      return TRUE;
    }
    showDestination(dialog);
  }
  if (settings().silentMode == SILENT_PROGRESS) EnableWindow(GetDlgItem(dialog, STARTDLG_DESTINATION), FALSE);
  // The dialog shows first, then the installation starts by itself.
  if (settings().silentMode != SILENT_NONE && settings().cancelState == CANCEL_NONE) {
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  }
  return TRUE;
}

static void setControlsEnabled(HWND dialog, bool enabled) {
  EnableWindow(GetDlgItem(dialog, STARTDLG_BROWSE), enabled);
  EnableWindow(GetDlgItem(dialog, STARTDLG_DESTINATION), enabled && settings().silentMode != SILENT_PROGRESS);
  EnableWindow(GetDlgItem(dialog, IDOK), enabled);
}

static void onInstall(HWND dialog) {
  char destination[NAME_CAPACITY];
  GetDlgItemTextA(dialog, STARTDLG_DESTINATION, destination, NAME_CAPACITY);
  if (settings().closeMode) {
    if (settings().fatalStop) settings().cancelState = CANCEL_CLOSED;
    EndDialog(dialog, 1);
    return;
  }
  if (settings().errorMessageCount == 0) SetDlgItemTextA(dialog, STARTDLG_TEXT, "");
  SetFocus(GetDlgItem(dialog, STARTDLG_TEXT));
  setControlsEnabled(dialog, false);
  const InstallOutcome outcome = installInto(dialog, destination);
  setControlsEnabled(dialog, true);
  if (outcome != INSTALL_WITH_ERRORS) {
    EndDialog(dialog, outcome == INSTALL_DONE ? 1 : 0);
    return;
  }
  enterCloseMode(dialog);
  showErrorSummary(dialog);
}

static void onCancel(HWND dialog) {
  if (pressCancel(&settings())) EndDialog(dialog, 0);
}

static void onBrowse(HWND dialog) {
  char folder[MAX_PATH];
  BROWSEINFOA browse = {};
  browse.hwndOwner = dialog;
  browse.pszDisplayName = folder;
  browse.lpszTitle = loadText(MSG_SELECT_FOLDER);
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  const LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
  if (chosen == nullptr) return;
  if (SHGetPathFromIDListA(chosen, folder)) SetDlgItemTextA(dialog, STARTDLG_DESTINATION, folder);
  CoTaskMemFree(chosen);
}

static INT_PTR onCommand(HWND dialog, WORD command) {
  switch (command) {
    case IDOK: onInstall(dialog); return TRUE;
    case IDCANCEL: onCancel(dialog); return TRUE;
    case STARTDLG_BROWSE: onBrowse(dialog); return TRUE;
    default: return FALSE;
  }
}

static INT_PTR CALLBACK startDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  localizeDialogMessage(dialog, message, "STARTDLG");
  switch (message) {
    case WM_INITDIALOG: return onInitDialog(dialog);
    case WM_COMMAND: return onCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}

INT_PTR runStartDialog() { return runModalDialog("STARTDLG", nullptr, startDialogProc, 0); }

void showErrorSummary(HWND owner) {
  showBox(owner, loadText(errorSummaryMessage(errorStateCode())), loadText(MSG_ERROR_CAPTION),
          MB_OK | MB_ICONEXCLAMATION, IDOK);
}
