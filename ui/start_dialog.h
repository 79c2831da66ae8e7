// STARTDLG: the module's only main window. Its Install handler runs the whole installation.
#pragma once

#include <windows.h>

// Runs the start dialog modally; its result (1 done, 0 ended early). In silent mode 1 the
// installation runs before the dialog would show, and the dialog ends unseen.
INT_PTR runStartDialog(HINSTANCE instance);
