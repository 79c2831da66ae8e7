// What the module's dialogs and boxes share: the module's icon and side bitmap, a text shown
// in the HTML view, and the one way every dialog and box is shown, which logs it and never
// lets a window that cannot be made pass for an answer.
#pragma once

#include <windows.h>

#include "ui/html_view.h"

// The icon as the dialog's big icon and the bitmap in the static control bitmapControl,
// each when loaded.
void showModuleImages(HWND dialog, int bitmapControl);
// html (borrowed for the call) in view over the dialog's control, or as plain text in it.
void showDialogText(HtmlView* view, HWND dialog, int control, const char* html);

// Runs the dialog template name modally. When it cannot be made (no display, no resources)
// the run records a fatal error and the result is -1, which no dialog returns otherwise.
INT_PTR runModalDialog(const char* name, HWND owner, DLGPROC procedure, LPARAM parameter);
// Shows a message box (MessageBoxA's flags) and logs its text and answer. With -sn no box
// is shown and the answer is unattended; a box that cannot be made records a fatal error
// and answers unattended too.
int showBox(HWND owner, const char* text, const char* caption, UINT flags, int unattended);
