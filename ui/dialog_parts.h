// What the start dialog and the licence dialog show alike: the module's icon and side
// bitmap, and a text meant for the HTML view shown as plain text.
#pragma once

#include <windows.h>

// The icon as the dialog's big icon and the bitmap in the static control bitmapControl,
// each when loaded.
void showModuleImages(HWND dialog, int bitmapControl);
// html as plain text (at most 64 KiB) in the control.
void showHtmlAsText(HWND dialog, int control, const char* html);
