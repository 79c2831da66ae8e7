// The decisions of the installation flow that do not touch a window: reading the comment,
// checking the destination, running the extraction over the module's own file, and what
// the start dialog does once it is over. The dialogs call these and show the results.
#pragma once

#include "base/memory.h"
#include "install/sfx_settings.h"

// What reading the module's comment found.
enum CommentRead : uint8_t {
  COMMENT_READ,
  COMMENT_ABSENT,  // no comment, or no archive (logged as "The archive is either in unknown format or damaged")
  COMMENT_CANCELLED,  // the headers are encrypted and the user gave no password (exit code 255 recorded)
};

// Reads the archive comment of the module's own file into text (NUL-terminated; size
// counts the terminator too).
CommentRead readArchiveComment(const char* moduleFileName, GrowArray<uint8_t>* text);

// What the destination check found.
enum DestinationAccess : uint8_t {
  DESTINATION_USABLE,  // created and entered; the current folder now
  DESTINATION_DENIED,  // access was denied: an elevated copy may succeed
  DESTINATION_NOT_ACCESSIBLE,  // it cannot be used (a file, an invalid path, no drive)
};

// Creates the destination with its missing parents and makes it the current folder; then,
// unless elevated, probes that a file can be created in it (the probe is removed again).
DestinationAccess prepareDestination(const char* destination, bool elevated);

// The parameters of the elevated re-launch: -el, -s2 (-sn when this run shows no boxes), the
// destination, the setup parameters, the password and the run log, each in double quotes.
// Other programs can read a process's command line, so a password goes along only when it
// came with -p (the caller put it on a command line already); one the user typed is asked
// again by the elevated copy. False when the parameters do not fit.
bool formatElevationParameters(const SfxSettings* settings, const char* destination, char* out, int capacity);

// Extracts every entry of the module's own archive into the current folder through the
// extraction loop, with the settings' password, and notes that it ran (extractionRan). The
// exit code is in the error state. False when the run failed (reported): it cannot go on.
bool runExtraction(SfxSettings* settings);

// After the extraction: Close mode (the log stays readable) when errors were shown and the
// user did not cancel, else the dialog ends.
bool shouldEnterCloseMode(const SfxSettings* settings);
// The text of the box that closes a run with errors, by its exit code.
uint32_t errorSummaryMessage(int exitCode);
// Cancel pressed: during an extraction it asks the extraction to stop. True when the
// dialog ends now (nothing runs, or it runs without errors shown so far).
bool pressCancel(SfxSettings* settings);
// The exit code at the end of the program: the recorded code, or 255 when nothing was
// recorded but the user cancelled or declined something, or 2 when nothing was recorded but
// the extraction never ran.
int finalExitCode(const SfxSettings* settings);
// The elevated copy that did the work ended with code: it counts like a code of this copy's
// own (so its failure is never hidden behind this copy's success).
void recordElevatedCopyCode(SfxSettings* settings, uint32_t code);
