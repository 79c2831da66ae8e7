// The installation without any window (-s, -s1, -sn, or the script's Silent=1): the start
// dialog's steps in the same order, none of which needs a window to exist.
#pragma once

// Runs the dialog and temp-folder passes and the installation into the destination the
// switches and the script chose. After errors, and unless -sn was given, the summary box and
// the start dialog in Close mode show the log, as after a run with a window.
void runHiddenInstallation();
// After a fatal stop in a run without a window: the log in Close mode, unless -sn was given.
void showLogAfterFatalStop();
