// Names that Windows treats specially: device names (CON, nul.txt, COM1.log ...) that the
// plain path rules turn into devices in any folder, components ending in a dot or a space,
// which those rules strip, and ':', which names an alternate stream. Extraction tidies every
// output name with these rules and decides what a system without the prefixed wide calls can
// create; tul warns when it stores a name that Windows cannot create as a plain file.
#pragma once

#include "base/types.h"

// Puts an output name (already reduced by safePath) into the form the prefixed wide calls
// take literally: '/' becomes '\', empty, "." and ".." components go, and every ':' becomes
// '_' (a name never opens an alternate stream). In place; true when a ':' was replaced.
bool tidyOutputName(char* name);
bool tidyOutputNameW(WideChar* name);

// Whether a component of a narrow path (separated by '\' or '/') is a device name of the
// plain path rules: CON, PRN, AUX, NUL, COM0-9, LPT0-9 (also with a superscript 1, 2 or 3 in
// UTF-8), CONIN$ or CONOUT$, in any case, with or without an extension, and with spaces
// before the extension.
bool hasDeviceComponent(const char* path);

// Makes a component that ends in a dot or a space end in '_' instead, as the name repair does
// with other characters the plain path rules cannot keep. In place; true when it changed.
bool repairTrailingDotsAndSpaces(char* path);

// What extraction does with an entry's output name.
enum EntryNameDecision : uint8_t {
  ENTRY_NAME_KEPT,  // created as stored (separators tidied)
  ENTRY_NAME_REPAIRED,  // created under a repaired name
  ENTRY_NAME_REFUSED,  // cannot be a plain file here: reported and skipped
};

// Tidies both names (wideName may be empty) and decides. plainCallsOnly is true on systems
// without the prefixed wide calls (the 95 family), where a device name cannot be a file and
// trailing dots and spaces are repaired in the narrow name, which is the one used there.
EntryNameDecision decideEntryName(char* name, WideChar* wideName, bool plainCallsOnly);

// Why a stored name cannot be created as a plain file on Windows, for a warning.
enum WindowsNameProblem : uint8_t {
  WINDOWS_NAME_PLAIN,
  WINDOWS_NAME_DEVICE,  // a component is a device name
  WINDOWS_NAME_CHARACTERS,  // one of < > : " | ? * or a control character
  WINDOWS_NAME_TRAILING_DOT_OR_SPACE,  // a component ends in a dot or a space
};

// The first problem of a narrow name ('\' and '/' separate components), in the order above;
// the console's names CONIN$ and CONOUT$ count as device names too.
WindowsNameProblem windowsNameProblem(const char* name);
