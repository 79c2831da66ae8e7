// The script's commands, shared by the pass runner and the files that carry them out.
#pragma once

#include "install/script_fields.h"
#include "install/script_lines.h"
#include "install/script_passes.h"

// One line of the script as the commands see it. Large, so the runner allocates it once.
struct ScriptLine {
  char name[SCRIPT_LINE_CAPACITY];
  char rawValue[SCRIPT_LINE_CAPACITY];
  char value[SCRIPT_LINE_CAPACITY];  // rawValue with environment variables expanded
  char fields[SCRIPT_FIELD_COUNT][SCRIPT_LINE_CAPACITY];  // value split at its commas
  bool hasEquals;
  const char* next;  // the text after this line, where a block begins
};

// What every command may use.
struct ScriptContext {
  SfxSettings* settings;
  const ScriptSystem* system;
  const char* destination;  // null before Install
  ScriptActions* actions;
};

// Path: the proposed destination (dialog pass).
void runPathCommand(const ScriptContext* context, const ScriptLine* line);
// TempMode: its question and the new temporary folder (temp-folder pass).
void runTempFolderCommand(const ScriptContext* context, const ScriptLine* line);
// Setup and Presetup: a LaunchRequest unless the line is to be ignored.
void addLaunchRequest(const ScriptContext* context, const ScriptLine* line, bool presetup);
// Splits a Setup or Presetup command line in place into the program name (left in
// command, still with a leading double quote when it had one) and its parameters (into
// parameters, NAME_CAPACITY bytes).
void splitLaunchCommand(char* command, char* parameters);
// Delete: a DeleteRequest unless it would remove the destination or a root.
void addDeleteRequest(const ScriptContext* context, const ScriptLine* line);
// Shortcut: a ShortcutRequest from the six fields.
void addShortcutRequest(const ScriptContext* context, const ScriptLine* line);
