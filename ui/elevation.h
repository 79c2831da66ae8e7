// The elevated re-launch: when the destination refuses this copy, a copy with
// administrator rights (asked for through the system's consent prompt) installs instead,
// and this copy waits for it before it ends.
#pragma once

#include <windows.h>

// Starts the elevated copy for destination; true when it runs (its handle is kept in the
// module state and waited for at the end).
bool relaunchElevated(HWND dialog, const char* destination);
// Waits for a process the module started (the elevated copy, a setup program) to end,
// taking queued window messages off meanwhile.
void waitForProcess(HANDLE process);
