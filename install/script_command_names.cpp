// The table of command names.
#include "install/script_command_names.h"

#include "base/char_sets.h"

// In ScriptCommand's order; rows of characters rather than pointers, which the module would
// have to relocate.
static const char COMMAND_NAMES[COMMAND_NONE][sizeof "Overwrite"] = {
    "Delete", "Text",     "Title",    "Path",     "Silent",   "Overwrite",
    "Setup",  "TempMode", "License",  "Presetup", "Shortcut", "SavePath",
};

ScriptCommand scriptCommandOf(const char* name) {
  for (int command = 0; command < COMMAND_NONE; ++command) {
    if (compareNoCase(name, COMMAND_NAMES[command]) == 0) return ScriptCommand(command);
  }
  return COMMAND_NONE;
}
