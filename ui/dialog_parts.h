// What the start dialog and the licence dialog show alike: the module's icon and side
// bitmap, and a text shown in the HTML view.
#pragma once

#include <windows.h>

#include "ui/html_view.h"

// The icon as the dialog's big icon and the bitmap in the static control bitmapControl,
// each when loaded.
void showModuleImages(HWND dialog, int bitmapControl);
// html (borrowed for the call) in view over the dialog's control, or as plain text in it.
void showDialogText(HtmlView* view, HWND dialog, int control, const char* html);
