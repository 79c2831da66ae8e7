// The script's commands by name, as the module compares them: letter case ignored, nothing
// trimmed, so " Path" and "Path " are no command. One table for the pass runner and the
// checker that tells installer authors which lines the module will ignore.
#pragma once

enum ScriptCommand : unsigned char {
  COMMAND_DELETE,
  COMMAND_TEXT,
  COMMAND_TITLE,
  COMMAND_PATH,
  COMMAND_SILENT,
  COMMAND_OVERWRITE,
  COMMAND_SETUP,
  COMMAND_TEMP_MODE,
  COMMAND_LICENSE,
  COMMAND_PRESETUP,
  COMMAND_SHORTCUT,
  COMMAND_SAVE_PATH,
  COMMAND_NONE,  // no command: free text, a remark, a blank line, a misspelt name
};

// The command name is, or COMMAND_NONE.
ScriptCommand scriptCommandOf(const char* name);
