// Appending lines to the start dialog's rich-edit text area.
#include "ui/message_log.h"

#include <richedit.h>

#include "base/strings.h"
#include "res/resource_ids.h"
#include "ui/module_state.h"
#include "ui/run_log.h"

// Error lines are shown in this colour, bold.
const COLORREF ERROR_LINE_COLOUR = RGB(160, 0, 0);
// Beyond any text the control can hold: selecting there moves the caret to the end.
const LPARAM END_OF_TEXT = 100000000;
static const char LINE_END[] = "\r\n";

static void moveToEnd(HWND text) { SendMessageA(text, EM_SETSEL, END_OF_TEXT, END_OF_TEXT); }

// The character format of what is inserted next: bold dark red for errors, plain otherwise.
static void setLineFormat(HWND text, bool isError) {
  CHARFORMATA format;
  format.cbSize = sizeof(format);
  SendMessageA(text, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  format.dwMask = CFM_BOLD | CFM_COLOR;
  format.dwEffects = isError ? CFE_BOLD : CFE_AUTOCOLOR;
  format.crTextColor = ERROR_LINE_COLOUR;
  SendMessageA(text, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

// On the first line the text area stops showing the comment and shows the log.
static void enterMessageMode(HWND text) {
  if (moduleState.messageMode) return;
  moduleState.messageMode = true;
  hideHtml(&moduleState.textView);
  ShowWindow(text, SW_SHOW);
  SetWindowTextA(text, "");
}

// Lines logged before the start dialog exists (a run without a window, reading the archive
// before the dialog is made), each as a flag byte ('E' error, 'N' normal), the text and its
// terminator, for a dialog that may show them later. A run with -sn never shows one.
static GrowArray<char> keptLines;

static void keepLine(bool isError, const char* line) {
  if (moduleState.settings.noBoxes) return;
  const uint32_t at = keptLines.size;
  const uint32_t length = uint32_t(strLength(line)) + 1;
  arrayGrow(&keptLines, 1 + length);
  keptLines.data[at] = isError ? 'E' : 'N';
  memCopy(keptLines.data + at + 1, line, length);
}

static void showLine(bool isError, const char* line) {
  const HWND text = GetDlgItem(moduleState.mainDialog, STARTDLG_TEXT);
  if (text == nullptr) return;
  enterMessageMode(text);
  moveToEnd(text);
  setLineFormat(text, isError);
  SendMessageA(text, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line));
  moveToEnd(text);
  if (isError) setLineFormat(text, false);
  SendMessageA(text, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(LINE_END));
}

void appendLogLine(bool isError, const char* line) {
  writeRunLog(line);
  if (moduleState.mainDialog == nullptr) {
    keepLine(isError, line);
  } else {
    showLine(isError, line);
  }
}

void showKeptLogLines() {
  for (uint32_t at = 0; at < keptLines.size;) {
    const char* const line = keptLines.data + at + 1;
    showLine(keptLines.data[at] == 'E', line);
    at += 2 + uint32_t(strLength(line));
  }
  arrayClear(&keptLines);
}
