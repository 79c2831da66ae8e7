// The prompts the extraction asks through: the password dialog and the replace dialog with
// its rename dialog, owned by the start dialog. What an answer means for the run is decided
// in install/prompt_answers.
#include <windows.h>

#include <shellapi.h>

#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/strings.h"
#include "files/error_state.h"
#include "install/prompt_answers.h"
#include "res/resource_ids.h"
#include "ui/dialog_parts.h"
#include "ui/localization.h"
#include "ui/module_state.h"
#include "ui/run_log.h"

// The rename dialog keeps new names this short.
const int RENAME_CAPACITY = 80;
// Room for a formatted size or time line.
const int LINE_CAPACITY = 128;
// Room for a number's plain digits and for the same number once grouped with separators.
const int NUMBER_CAPACITY = 64;

// Shorthand for the settings record that every prompt here reads and that the answers update.
static SfxSettings& settings() { return moduleState.settings; }

// ---- Password ---------------------------------------------------------------------------

struct PasswordRequest {
  // Passed to the password dialog as its lParam and kept in DWLP_USER; typed starts empty and is
  // filled only when the user presses OK.
  const char* name;
  char typed[PASSWORD_CAPACITY];
};

static INT_PTR CALLBACK passwordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  localizeDialogMessage(dialog, message, "GETPASSWORD1");
  switch (message) {
    case WM_INITDIALOG: {
      // The request lives on askPassword's stack, which outlasts the modal dialog, so WM_COMMAND
      // can read the pointer back.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetDlgItemTextA(dialog, PASSWORD_NAME, reinterpret_cast<PasswordRequest*>(lParam)->name);
      return TRUE;
    }
    case WM_COMMAND: {
      PasswordRequest* const request = reinterpret_cast<PasswordRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
      if (LOWORD(wParam) == IDOK) {
        GetDlgItemTextA(dialog, PASSWORD_EDIT, request->typed, PASSWORD_CAPACITY);
        EndDialog(dialog, 1);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
      }
      // Every command is reported as handled, including ones that neither end nor fill the dialog.
      return TRUE;
    }
    default: return FALSE;
  }
}

// A password the settings already know is used without asking; otherwise the dialog's text and
// whether it was cancelled go to applyEnteredPassword, which decides the result and fills
// password.
bool askPassword(PasswordPurpose purpose, const char* name, char* password, int capacity) {
  if (knownPassword(&settings(), password, capacity)) return true;
  HWND owner = moduleState.mainDialog;
  // Headers are read before the dialog shows; a box owned by a hidden window would hide too.
  if (purpose == PASSWORD_FOR_HEADERS && owner != nullptr && !IsWindowVisible(owner)) owner = nullptr;
  PasswordRequest request;
  request.name = name;
  request.typed[0] = 0;
  // Without boxes there is no one to type it: as if the prompt was cancelled.
  const INT_PTR result = settings().noBoxes ? 0 : runModalDialog("GETPASSWORD1", owner, passwordDialogProc,
                                                                  reinterpret_cast<LPARAM>(&request));
  // Any result other than 1 counts as cancelled: 0 from Cancel or from a run without boxes, and
  // whatever runModalDialog gives when the dialog cannot be shown.
  const bool given = applyEnteredPassword(&settings(), request.typed, result != 1, password, capacity);
  // The typed copy is wiped before returning, and the log line records only whether a password was
  // given.
  memFill(request.typed, 0, sizeof(request.typed));
  writeRunLogFormat("Password for %s: %s", name, given ? "given" : "none");
  return given;
}

// ---- Replace and rename -------------------------------------------------------------------

struct ReplaceRequest {
  const char* name;
  int64_t newSize;
  const TimeRecord* newTime;
};

// A number with the user's thousands separator, no decimals.
static void formatNumber(int64_t value, char* out, int capacity) {
  // The digits come first in plain form, for example 1234567 as "1234567", which GetNumberFormatA
  // then groups by threes into "1,234,567" when the separator is a comma.
  char digits[NUMBER_CAPACITY];
  formatText(digits, sizeof(digits), "%lld", static_cast<long long>(value));
  char separator[8];
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof(separator)) == 0) separator[0] = 0;
  // Only the separator's first character is kept, or none when the locale query fails.
  separator[1] = 0;
  char decimal[] = ".";
  // No decimals, no leading zero, groups of three, and the first negative order.
  NUMBERFMTA format = {0, 0, 3, decimal, separator, 0};
  // If the locale call fails, the ungrouped digits are shown.
  if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, digits, &format, out, capacity) == 0) copyUpTo(out, digits, capacity);
}

static void showSize(HWND dialog, int control, int64_t size) {
  char number[NUMBER_CAPACITY];
  char line[LINE_CAPACITY];
  formatNumber(size, number, sizeof(number));
  // The grouped number is followed by the string table's word for bytes.
  formatText(line, sizeof(line), "%s %s", number, loadText(MSG_BYTES));
  SetDlgItemTextA(dialog, control, line);
}

// "modified on" with the date and time in the user's formats.
static void showTime(HWND dialog, int control, const SYSTEMTIME* time) {
  char date[LINE_CAPACITY];
  char clock[LINE_CAPACITY];
  char line[3 * LINE_CAPACITY];
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, time, nullptr, date, sizeof(date));
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, time, nullptr, clock, sizeof(clock));
  formatText(line, sizeof(line), "%s %s %s", loadText(MSG_MODIFIED_ON), date, clock);
  SetDlgItemTextA(dialog, control, line);
}

// A name that finds nothing leaves the old time and size empty and reports a non-folder.
static void showExistingFile(HWND dialog, const char* name, bool* isFolder) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(name, &found);
  *isFolder = false;
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  *isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  FILETIME local;
  SYSTEMTIME time;
  // The stored last-write time is converted to local time before it is formatted.
  if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &time)) {
    showTime(dialog, REPLACE_OLD_TIME, &time);
  }
  // Folders get no size; a file's size joins the two halves, so a high part of 1 and a low part of
  // 16 give 4294967312.
  if (!*isFolder) showSize(dialog, REPLACE_OLD_SIZE, int64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow);
}

static void showNewFile(HWND dialog, const ReplaceRequest* request, bool existingIsFolder) {
  const TimeRecord* const time = request->newTime;
  // A year of 0 marks an unknown time, and then the new time stays empty.
  if (time != nullptr && time->year != 0) {
    SYSTEMTIME local = {WORD(time->year), WORD(time->month), 0, WORD(time->day),
                        WORD(time->hour), WORD(time->minute), WORD(time->second), 0};
    showTime(dialog, REPLACE_NEW_TIME, &local);
  }
  // The new size is hidden only when the existing entry is a folder and the new size is 0.
  if (!existingIsFolder || request->newSize != 0) showSize(dialog, REPLACE_NEW_SIZE, request->newSize);
}

static void initReplaceDialog(HWND dialog, const ReplaceRequest* request) {
  char name[NAME_CAPACITY];
  // Forward slashes become backslashes, both for display and for the shell and find calls that
  // follow.
  copyUpTo(name, request->name, NAME_CAPACITY);
  for (char* p = name; *p != 0; ++p) {
    if (*p == '/') *p = '\\';
  }
  SetDlgItemTextA(dialog, REPLACE_NAME, name);
  SHFILEINFOA info = {};
  // One icon handle is set on both icon controls; it is destroyed once, when a choice ends the
  // dialog.
  if (SHGetFileInfoA(name, 0, &info, sizeof(info), SHGFI_ICON) != 0 && info.hIcon != nullptr) {
    SendDlgItemMessageA(dialog, REPLACE_OLD_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);
    SendDlgItemMessageA(dialog, REPLACE_NEW_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);
  }
  bool existingIsFolder = false;
  showExistingFile(dialog, name, &existingIsFolder);
  showNewFile(dialog, request, existingIsFolder);
}

// The button's choice; -1 for commands that are not answers.
static int choiceOf(WORD command) {
  switch (command) {
    case REPLACE_YES_BUTTON: return CHOICE_YES;
    case REPLACE_NO_BUTTON: return CHOICE_NO;
    case REPLACE_YES_ALL_BUTTON: return CHOICE_YES_TO_ALL;
    case REPLACE_RENAME_BUTTON: return CHOICE_RENAME;
    case REPLACE_NO_ALL_BUTTON: return CHOICE_NO_TO_ALL;
    case REPLACE_CANCEL_BUTTON:
    // Esc and the window's close button give the same answer as the Cancel button.
    case IDCANCEL: return CHOICE_CANCEL;
    default: return -1;
  }
}

static INT_PTR CALLBACK replaceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  localizeDialogMessage(dialog, message, "REPLACEFILEDLG");
  switch (message) {
    case WM_INITDIALOG: initReplaceDialog(dialog, reinterpret_cast<const ReplaceRequest*>(lParam)); return TRUE;
    case WM_COMMAND: {
      const int choice = choiceOf(LOWORD(wParam));
      // Commands that are not answers are left to the dialog's default handling.
      if (choice < 0) return FALSE;
      // The old icon control still holds the handle from SHGetFileInfoA, freed here so it does not
      // outlive the dialog.
      const HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(dialog, REPLACE_OLD_ICON, STM_GETICON, 0, 0));
      if (icon != nullptr) DestroyIcon(icon);
      EndDialog(dialog, choice);
      return TRUE;
    }
    default: return FALSE;
  }
}

static INT_PTR CALLBACK renameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  localizeDialogMessage(dialog, message, "RENAMEDLG");
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      // The caller's buffer is both the initial text of each field and the place the new name is
      // written, at most RENAME_CAPACITY characters.
      SetDlgItemTextA(dialog, RENAME_OLD_NAME, reinterpret_cast<const char*>(lParam));
      SetDlgItemTextA(dialog, RENAME_NEW_NAME, reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char* const name = reinterpret_cast<char*>(GetWindowLongPtrA(dialog, DWLP_USER));
        GetDlgItemTextA(dialog, RENAME_NEW_NAME, name, RENAME_CAPACITY);
        EndDialog(dialog, 1);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
      }
      return TRUE;
    default: return FALSE;
  }
}

// The answers as the run log names them, in the order of ReplaceAnswer.
static const char* const REPLACE_ANSWER_NAMES[] = {"replace", "keep", "rename", "cancel"};
// The table is indexed by the answer, so the enum values must stay in this order.
static_assert(REPLACE_YES == 0 && REPLACE_NO == 1 && REPLACE_RENAME == 2 && REPLACE_CANCEL == 3, "answer names");

// The question itself, with the rename dialog behind its Rename button.
static ReplaceAnswer askReplaceQuestion(const char* name, int64_t size, const TimeRecord* modified, char* newName) {
  ReplaceRequest request = {name, size, modified};
  // Cancelling the rename dialog shows the replace question again, so the only way out of this
  // loop is an answer.
  for (;;) {
    const INT_PTR choice = runModalDialog("REPLACEFILEDLG", moduleState.mainDialog, replaceDialogProc,
                                          reinterpret_cast<LPARAM>(&request));
    // A question that cannot be shown ends the run, which has recorded why.
    if (choice < CHOICE_YES || choice > CHOICE_NO_TO_ALL) return applyReplaceChoice(&settings(), CHOICE_CANCEL);
    const ReplaceAnswer answer = applyReplaceChoice(&settings(), ReplaceChoice(choice));
    if (answer != REPLACE_RENAME) return answer;
    // The rename field starts with the existing name.
    copyUpTo(newName, name, NAME_CAPACITY);
    if (runModalDialog("RENAMEDLG", moduleState.mainDialog, renameDialogProc, reinterpret_cast<LPARAM>(newName)) == 1) {
      return REPLACE_RENAME;
    }
  }
}

ReplaceAnswer askReplace(const char* name, int64_t size, const TimeRecord* modified, char* newName) {
  ReplaceAnswer answer = REPLACE_NO;
  // When the settings already settle the answer, nothing is asked; without boxes an unsettled
  // question keeps the existing file, since the answer stays REPLACE_NO.
  const bool settled = settledReplaceAnswer(&settings(), &answer);
  if (!settled && settings().noBoxes) {
    // Kept without asking: a warning, so the exit code says not everything was installed.
    errorStateRecord(EXIT_WARNING);
  } else if (!settled) {
    answer = askReplaceQuestion(name, size, modified, newName);
  }
  // Clearing the attributes lets a read-only existing file be overwritten.
  if (answer == REPLACE_YES) SetFileAttributesA(name, 0);
  writeRunLogFormat("Existing %s: %s", name, REPLACE_ANSWER_NAMES[answer]);
  return answer;
}
