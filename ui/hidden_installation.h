// The installation without any window (-s, -s1, -sn, or the script's Silent=1): the start
// dialog's steps in the same order, none of which needs a window to exist.
#pragma once

// Runs the dialog and temp-folder passes and the installation into the destination the
// switches and the script chose. After errors, and unless -sn was given, the summary box and
// the start dialog in Close mode show the log, as after a run with a window.
void runHiddenInstallation();
// The log of a run without a window in the start dialog, in Close mode, for a person to read
// (after errors or a fatal stop); nothing with -sn.
void showLogInCloseMode();
