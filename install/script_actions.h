// What the later passes of the script want done, as plain records for the Windows side:
// programs to start, file masks to delete, shortcuts to create. The decisions (which file,
// which parameters, what may be deleted) are made here; the Windows side only carries them out.
#pragma once

#include "base/memory.h"
#include "base/types.h"

// A Setup or Presetup line, ready for the shell.
struct LaunchRequest {
  char file[NAME_CAPACITY];  // a path in the destination (or as the script wrote it, when absolute)
  char parameters[NAME_CAPACITY];  // empty: none
  bool installVerb;  // an .inf file: open it with the "Install" verb
  bool waitForExit;  // hide the dialog and wait until the program ends
  uint32_t graceMilliseconds;  // sleep afterwards: documents hand over to another program
};

// A Delete line: the entries that match mask, under the rules of deleteEntryDecision.
struct DeleteRequest {
  char mask[NAME_CAPACITY];
  char destination[NAME_CAPACITY];  // the folder the mask was made under
  bool stopAtFolder;  // the destination is a drive root and the mask has wildcards
};

// Where a shortcut goes.
enum ShortcutLocation : uint8_t {
  SHORTCUT_DESKTOP,
  SHORTCUT_PROGRAMS,
  SHORTCUT_START_MENU,
  SHORTCUT_STARTUP,
};

// A Shortcut line: the link file is the location's folder, subFolder and linkName.
struct ShortcutRequest {
  ShortcutLocation location;
  char subFolder[NAME_CAPACITY];  // empty, or a folder under the location without a final '\'
  char linkName[NAME_CAPACITY];  // ends in ".lnk"
  char target[NAME_CAPACITY];  // full path
  char arguments[NAME_CAPACITY];
  char workingFolder[NAME_CAPACITY];  // the target's folder
  char description[NAME_CAPACITY];  // empty: none
  char iconFile[NAME_CAPACITY];  // empty: none; icon index 0
};

// Everything the later passes asked for, in script order.
struct ScriptActions {
  GrowArray<LaunchRequest> launches;
  GrowArray<DeleteRequest> deletions;
  GrowArray<ShortcutRequest> shortcuts;
};

void scriptActionsInit(ScriptActions* actions);
void scriptActionsRelease(ScriptActions* actions);

// What to do with one entry that a DeleteRequest's mask found.
enum DeleteDecision : uint8_t {
  DELETE_ENTRY,
  DELETE_SKIP_ENTRY,  // the destination, a folder above it or a root: never removed
  DELETE_STOP,  // a folder met while stopAtFolder: the rest of this request is dropped
};
// entry is the found entry's full name.
DeleteDecision deleteEntryDecision(const DeleteRequest* request, const char* entry, bool isFolder);
