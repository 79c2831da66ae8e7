// The module's front end: the core's upward calls answered by the start dialog. Messages go
// to its log, progress to its bar, and each report lets one window message through, so the
// dialog stays alive and Cancel works while the extraction runs inside its Install handler.
#include <windows.h>

#include <commctrl.h>
#include <stdarg.h>

#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "files/disk_file.h"
#include "files/error_state.h"
#include "os/os.h"
#include "res/resource_ids.h"
#include "ui/dialog_parts.h"
#include "ui/hidden_installation.h"
#include "ui/install_steps.h"
#include "ui/message_log.h"
#include "ui/module_state.h"
#include "ui/run_log.h"

// Room for one formatted report (a whole path and more) and one log line.
const int REPORT_CAPACITY = 4096;
const int LINE_CAPACITY = 1024;
const int PERCENT = 100;
// Past this many bytes done, both counts are scaled down before the percentage is taken.
const int64_t LARGE_PROGRESS = 1000000;
const int PROGRESS_SCALE_BITS = 8;
const DWORD PUMP_INTERVAL_MS = 15;

static SfxSettings& settings() { return moduleState.settings; }

static void logFormatted(bool isError, int capacity, const char* format, va_list arguments) {
  char text[REPORT_CAPACITY];
  formatTextV(text, capacity < REPORT_CAPACITY ? capacity : REPORT_CAPACITY, format, arguments);
  appendLogLine(isError, text);
  if (isError) ++settings().errorMessageCount;
}

void reportError(const char*, const char* format, ...) {
  if (settings().cancelState != CANCEL_NONE || format == nullptr || format[0] == 0) return;
  // Showing the line must not change what a caller reads from the last error afterwards.
  const DWORD savedError = GetLastError();
  va_list arguments;
  va_start(arguments, format);
  logFormatted(true, REPORT_CAPACITY, format, arguments);
  va_end(arguments);
  if (savedError != 0) SetLastError(savedError);
}

void logError(const char* format, ...) {
  if (format == nullptr) {
    ++settings().errorMessageCount;
    return;
  }
  if (format[0] == 0) return;
  va_list arguments;
  va_start(arguments, format);
  logFormatted(true, LINE_CAPACITY, format, arguments);
  va_end(arguments);
}

void logMessage(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  logFormatted(false, LINE_CAPACITY, format, arguments);
  va_end(arguments);
}

// The extraction asks at every read and write of packed data, far more often than a person
// can see; each look into the queue costs a call into the system. So the queue is looked at
// every few milliseconds, and then emptied, which keeps Cancel and the window responsive.
void pumpOneMessage() {
  static DWORD lastPumpTick = 0;
  const DWORD now = GetTickCount();
  if (now - lastPumpTick < PUMP_INTERVAL_MS) return;
  lastPumpTick = now;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool reportFileStart(const char* name, bool skipping) {
  char line[LINE_CAPACITY];
  formatText(line, sizeof(line), loadText(skipping ? MSG_SKIPPING : MSG_EXTRACTING), name);
  appendLogLine(false, line);
  pumpOneMessage();
  return settings().cancelState == CANCEL_NONE;
}

void reportVolume(const char* volumeName, bool testing) {
  if (testing) return;
  char line[LINE_CAPACITY];
  formatText(line, sizeof(line), loadText(MSG_EXTRACTING_FROM), namePart(volumeName));
  appendLogLine(false, line);
}

// Only the low 32 bits of both counts take part, scaled down for large archives so that
// done * 100 stays within 32 bits.
static int percentOf(int64_t total, int64_t done) {
  uint32_t whole = uint32_t(total);
  uint32_t part = uint32_t(done);
  if (done > LARGE_PROGRESS) {
    whole >>= PROGRESS_SCALE_BITS;
    part >>= PROGRESS_SCALE_BITS;
  }
  if (whole == 0) return 0;
  if (part > whole) return PERCENT;
  return int(uint64_t(part) * PERCENT / whole);
}

// The bar is only touched when its position changes: each change repaints it. It starts
// at 0.
void reportProgress(int64_t total, int64_t done, int64_t, int64_t) {
  static int shownPercent = 0;
  const int percent = percentOf(total, done);
  if (moduleState.mainDialog != nullptr && percent != shownPercent) {
    SendDlgItemMessageA(moduleState.mainDialog, STARTDLG_PROGRESS, PBM_SETPOS, WPARAM(percent), 0);
    shownPercent = percent;
  }
  pumpOneMessage();
}

int cancelState() { return settings().cancelState; }

// After a fatal error the dialog stays open in Close mode until the user closes it; then the
// error state ends the process with the recorded code.
void fatalStop() {
  SfxSettings& state = settings();
  writeRunLogFormat("Stopped by a fatal error (exit code %d)", errorStateCode());
  state.closeMode = true;
  state.extracting = false;
  state.fatalStop = true;
  const HWND dialog = moduleState.mainDialog;
  if (dialog == nullptr) {
    showLogInCloseMode();
    removeTempFolder();
    return;
  }
  SetDlgItemTextA(dialog, IDOK, loadText(MSG_CLOSE));
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
  ShowWindow(dialog, SW_SHOW);
  if (moduleState.comment.size == 0 && !moduleState.messageMode) SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  while (state.cancelState != CANCEL_CLOSED) {
    MSG message;
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
    if (!IsDialogMessageA(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  removeTempFolder();
}

void reportOutOfMemory() {
  logError("%s", loadText(MSG_OUT_OF_MEMORY));
  errorStateRecord(EXIT_OUT_OF_MEMORY);
  closeAllFiles();
  fatalStop();
  osExitProcess(EXIT_OUT_OF_MEMORY);
}

bool askRetryWrite(const char* text) {
  return showBox(moduleState.mainDialog, text, loadText(MSG_ERROR_CAPTION), MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL) ==
         IDRETRY;
}
