// STARTDLG: the module's main window. Its Install handler runs the whole installation; a
// run without a window opens it only to show its log after errors.
#pragma once

#include <windows.h>

// Runs the start dialog modally; its result (1 done, 0 ended early, -1 it could not be made,
// which the run records as a fatal error). With closeMode already set it only shows the log
// kept so far, in Close mode.
INT_PTR runStartDialog();
// The box that closes a run with errors, its text chosen by the exit code.
void showErrorSummary(HWND owner);
