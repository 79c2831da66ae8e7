// Appending lines to the start dialog's rich-edit text area.
#include "ui/message_log.h"

#include <richedit.h>

#include "res/resource_ids.h"
#include "ui/module_state.h"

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

void appendLogLine(bool isError, const char* line) {
  if (moduleState.mainDialog == nullptr) return;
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
