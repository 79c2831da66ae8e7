// The module's translations: the catalog in its own file, and the hook through which every
// dialog gets its translated texts, its size and its direction.
#pragma once

#include <windows.h>

// Loads the catalog from the module's own file and chooses the layout direction.
void loadModuleCatalog(const char* moduleFileName);

// Every dialog procedure calls this first with each message, naming its resource: the
// direction is applied while the dialog is created (WM_SETFONT), texts and scale at
// WM_INITDIALOG, before the procedure fills in texts of its own.
void localizeDialogMessage(HWND dialog, UINT message, const char* dialogName);
