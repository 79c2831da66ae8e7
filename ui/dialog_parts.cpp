// The pieces the module's two large dialogs share.
#include "ui/dialog_parts.h"

#include "base/memory.h"
#include "install/plain_text.h"
#include "ui/module_state.h"

// A text is shown up to this size.
const int DISPLAY_CAPACITY = 65536;

void showModuleImages(HWND dialog, int bitmapControl) {
  if (moduleState.icon != nullptr) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(moduleState.icon));
  if (moduleState.bitmap != nullptr) {
    SendDlgItemMessageA(dialog, bitmapControl, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(moduleState.bitmap));
  }
}

void showHtmlAsText(HWND dialog, int control, const char* html) {
  char* const plain = static_cast<char*>(memAlloc(DISPLAY_CAPACITY));
  if (plain == nullptr) return;
  htmlToPlainText(html, plain, DISPLAY_CAPACITY);
  SetDlgItemTextA(dialog, control, plain);
  memFree(plain);
}
