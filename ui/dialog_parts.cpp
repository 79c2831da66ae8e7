// The pieces the module's dialogs share.
#include "ui/dialog_parts.h"

#include "files/error_state.h"
#include "ui/module_state.h"
#include "ui/run_log.h"

void showModuleImages(HWND dialog, int bitmapControl) {
  if (moduleState.icon != nullptr) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(moduleState.icon));
  if (moduleState.bitmap != nullptr) {
    SendDlgItemMessageA(dialog, bitmapControl, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(moduleState.bitmap));
  }
}

void showDialogText(HtmlView* view, HWND dialog, int control, const char* html) {
  showHtml(view, GetModuleHandleA(nullptr), GetDlgItem(dialog, control), html);
}

// A window the run needed could not be shown: whatever it would have asked is unanswered,
// so the run must not end as a success.
static void recordWindowFailure(const char* name) {
  errorStateRecord(EXIT_FATAL);
  writeRunLogFormat("Cannot show %s (error %u)", name, unsigned(GetLastError()));
}

INT_PTR runModalDialog(const char* name, HWND owner, DLGPROC procedure, LPARAM parameter) {
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), name, owner, procedure, parameter);
  if (result == -1) recordWindowFailure(name);
  return result;
}

// The buttons behind a box's answers (IDOK 1 to IDNO 7) for the log, seven bytes each.
static const char ANSWER_NAMES[] = "none\0\0\0OK\0\0\0\0\0Cancel\0none\0\0\0Retry\0\0none\0\0\0Yes\0\0\0\0No\0\0\0\0";
const int ANSWER_NAME_SIZE = 7;
static_assert(IDOK == 1 && IDCANCEL == 2 && IDRETRY == 4 && IDYES == 6 && IDNO == 7, "answer names");

static const char* answerName(int answer) {
  return ANSWER_NAMES + ANSWER_NAME_SIZE * (answer >= IDOK && answer <= IDNO ? answer : 0);
}

int showBox(HWND owner, const char* text, const char* caption, UINT flags, int unattended) {
  int answer = unattended;
  if (!moduleState.settings.noBoxes) {
    answer = MessageBoxA(owner, text, caption, flags);
    if (answer == 0) {
      recordWindowFailure(caption);
      answer = unattended;
    }
  }
  writeRunLogFormat("Box %s: %s: %s", caption, text, answerName(answer));
  return answer;
}
