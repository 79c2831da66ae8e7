// The installation steps around the extraction that the script asks for: TempMode's folder,
// the remembered destination, Presetup, Delete, Shortcut and Setup, and the removal of the
// temporary folder at the end. The script's passes decide; these functions carry out.
#pragma once

#include <windows.h>

#include "install/script_actions.h"

// After the licence: TempMode's question and its new folder, shown in dialog's destination
// box (when there is a dialog), which TempMode locks. False when the user refused the question.
bool runTempFolderPass(HWND dialog);

// The current folder (empty when it does not fit NAME_CAPACITY bytes).
void readCurrentFolder(char* folder);
// The destination the switches and the script chose: the temporary folder, -d, the
// script's Path, or the current folder. destination holds NAME_CAPACITY bytes.
void chooseDestination(char* destination);

// How an installation into a destination ended.
enum InstallOutcome : uint8_t {
  INSTALL_DONE,  // installed, or cancelled: the run ends
  INSTALL_ELSEWHERE,  // the destination was refused: the elevated copy installs, or it was reported
  INSTALL_WITH_ERRORS,  // errors were logged: a person should read the log before the run ends
};
// The Install step without its window: makes destination usable (or starts the elevated
// copy, or reports it as not accessible, with dialog as the owner of the box), then runs the
// installation there.
InstallOutcome installInto(HWND dialog, const char* destination);


// Removes the temporary folder this run created, unless the user refused TempMode's
// question; any other folder is left alone. Safe to call more than once.
void removeTempFolder();

// Carried out by the files of the Windows side, in script order.
// kind names the pass ("Presetup", "Setup") in the run log.
void launchPrograms(const GrowArray<LaunchRequest>* launches, const char* kind);
void deleteEntries(const GrowArray<DeleteRequest>* deletions);
void createShortcuts(const GrowArray<ShortcutRequest>* shortcuts);
// Deletes a folder with all its contents through the shell; false when it failed.
bool removeFolderTree(const char* folder);
