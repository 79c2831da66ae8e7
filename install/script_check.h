// A check of an installer script before it ships. It reads the script exactly as the module
// will (the same line reader, command names and blocks) and reports the lines the module
// would take otherwise than their author most likely meant.
#pragma once

enum ScriptFinding : unsigned char {
  FINDING_UNKNOWN_COMMAND,  // "Name=value" with a name that is no command: ignored
  FINDING_BLANK_BEFORE_NAME,  // " Path=x": no command, ignored
  FINDING_BLANK_AFTER_NAME,  // "Path =x", or "Silent " alone: no command, ignored
  FINDING_UNCLOSED_BLOCK,  // a Text or License block without its "}" line: it runs to the end
  FINDING_COMMAND_IN_BLOCK,  // a line of a block that has a command's form: it runs as one
  FINDING_PROGRAM_NOT_IN_ARCHIVE,  // Setup names a program that the archive does not hold
  FINDING_OVERLONG_LINE,  // 4096 characters or more: the rest is read as a line of its own
  FINDING_VALUE_TOO_LONG,  // a Path or Setup/Presetup value that long is ignored
};

struct ScriptCheckHooks {
  // True when the archive holds a file or folder of this relative name ('\' between its
  // parts, letter case as the script wrote it). Null: no archive to compare with.
  bool (*archiveHolds)(const char* name, void* context);
  // One finding, in line order: its line (the first line is 1), what it is, and the command
  // or name it concerns (may be empty).
  void (*report)(int lineNumber, ScriptFinding finding, const char* subject, void* context);
  void* context;
};

// Checks text (NUL-terminated); returns the number of findings reported.
int checkScript(const char* text, const ScriptCheckHooks* hooks);

// What finding means, as a sentence for the script's author.
const char* scriptFindingText(ScriptFinding finding);
