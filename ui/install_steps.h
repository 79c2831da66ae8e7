// The installation steps around the extraction that the script asks for: TempMode's folder,
// the remembered destination, Presetup, Delete, Shortcut and Setup, and the removal of the
// temporary folder at the end. The script's passes decide; these functions carry out.
#pragma once

#include <windows.h>

#include "install/script_actions.h"

// After the licence: TempMode's question and its new folder, shown in dialog's destination
// box, which TempMode locks. False when the user refused the question.
bool runTempFolderPass(HWND dialog);

// With the destination as the current folder: remembers it (SavePath), runs the presetup
// and delete passes, the extraction, the shortcut pass and, after an extraction without
// errors or cancel, the setup pass. Runs the same in silent mode.
void runInstallation();

// Removes the temporary folder this run created, unless the user refused TempMode's
// question; any other folder is left alone. Safe to call more than once.
void removeTempFolder();

// Carried out by the files of the Windows side, in script order.
void launchPrograms(const GrowArray<LaunchRequest>* launches);
void deleteEntries(const GrowArray<DeleteRequest>* deletions);
void createShortcuts(const GrowArray<ShortcutRequest>* shortcuts);
// Deletes a folder with all its contents through the shell; false when it failed.
bool removeFolderTree(const char* folder);
