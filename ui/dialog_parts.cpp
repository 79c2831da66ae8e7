// The pieces the module's two large dialogs share.
#include "ui/dialog_parts.h"

#include "ui/module_state.h"

void showModuleImages(HWND dialog, int bitmapControl) {
  if (moduleState.icon != nullptr) SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(moduleState.icon));
  if (moduleState.bitmap != nullptr) {
    SendDlgItemMessageA(dialog, bitmapControl, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(moduleState.bitmap));
  }
}

void showDialogText(HtmlView* view, HWND dialog, int control, const char* html) {
  showHtml(view, GetModuleHandleA(nullptr), GetDlgItem(dialog, control), html);
}
