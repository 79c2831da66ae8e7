// The pass runner and the commands that only set fields: Silent, Overwrite, SavePath, the
// TempMode flags, Title, Text and License.
#include "install/script_passes.h"

#include "base/char_sets.h"
#include "base/memory.h"
#include "base/strings.h"
#include "install/script_command_names.h"
#include "install/script_commands.h"

// Between Text commands, so the HTML view shows each on a line of its own.
static const char TEXT_SEPARATOR[] = "<br>";

static void runSilent(const ScriptLine* line, SfxSettings* settings) {
  // A switch always wins, and 1 (no window at all) cannot be taken back by a later line.
  if (settings->silentFromCommandLine || settings->silentMode == SILENT_HIDDEN) return;
  const char first = line->value[0];
  // Only the first character counts: "Silent=1" stores 1 and "Silent=2x" stores 2. An empty or
  // non-digit value such as "Silent=yes" stores SILENT_PROGRESS. A digit above 2 is stored as it
  // stands.
  settings->silentMode = isDigit(uint8_t(first)) ? uint8_t(first - '0') : uint8_t(SILENT_PROGRESS);
}

static void runOverwrite(const ScriptLine* line, SfxSettings* settings) {
  // An empty value or '1' replaces files without asking, '0' asks each time, and '2' skips
  // existing files. Any other first character leaves both flags as they were.
  switch (line->value[0]) {
    case 0:
    case '1':
      settings->overwriteAll = true;
      settings->skipExisting = false;
      break;
    case '0':
      settings->overwriteAll = false;
      settings->skipExisting = false;
      break;
    case '2':
      settings->overwriteAll = false;
      settings->skipExisting = true;
      break;
    default:
      break;
  }
}

// Appends text to *owned (null: none yet), with the separator between.
static void appendDisplayText(char** owned, const char* text) {
  const int oldLength = *owned == nullptr ? 0 : strLength(*owned);
  // The separator's sizeof includes its terminator, which covers the final terminator. For
  // example, "ab" then "cd" needs 2 + 5 + 2 = 9 bytes for "ab<br>cd" plus its terminator.
  const size_t size = size_t(oldLength) + sizeof(TEXT_SEPARATOR) + size_t(strLength(text));
  char* const grown = static_cast<char*>(memRealloc(*owned, size));
  if (grown == nullptr) reportOutOfMemory();
  // A new or empty buffer is started as an empty string so strAppend has a terminator to append
  // to, and the separator goes only between texts, never first.
  if (oldLength == 0) grown[0] = 0;
  if (oldLength > 0) strAppend(grown, TEXT_SEPARATOR);
  strAppend(grown, text);
  *owned = grown;
}

static void runText(const ScriptLine* line, SfxSettings* settings) {
  // "Text=..." adds just its value, while a bare Text line takes the block after it. runScript
  // still reads that block's lines as commands afterwards.
  if (line->hasEquals) {
    appendDisplayText(&settings->displayText, line->value);
    return;
  }
  char* const block = readTextBlock(line->next);
  appendDisplayText(&settings->displayText, block);
  memFree(block);
}

static void runLicense(const ScriptLine* line, SfxSettings* settings) {
  if (line->value[0] != 0) copyUpTo(settings->licenseTitle, line->value, SCRIPT_LINE_CAPACITY);
  // A later License line replaces the earlier licence text, but it keeps the earlier title unless
  // it has a non-empty value of its own.
  memFree(settings->licenseText);
  settings->licenseText = readTextBlock(line->next);
}

static void runEarlyTempMode(SfxSettings* settings) {
  // TempMode turns an interactive run into one that shows progress, but it keeps any Silent value
  // already set.
  if (settings->silentMode == SILENT_NONE) settings->silentMode = SILENT_PROGRESS;
  settings->tempMode = true;
}

static void runLine(const ScriptContext* context, ScriptPass pass, const ScriptLine* line) {
  SfxSettings* const settings = context->settings;
  // Only the passes that record requests are given a ScriptActions. The add functions write into
  // it, so their commands are skipped when it is null.
  const bool laterPass = context->actions != nullptr;
  switch (scriptCommandOf(line->name)) {
    case COMMAND_DELETE:
      if (pass == PASS_DELETE && laterPass) addDeleteRequest(context, line);
      break;
    case COMMAND_TEXT:
      if (pass == PASS_DIALOG) runText(line, settings);
      break;
    case COMMAND_TITLE:
      if (pass == PASS_DIALOG) {
        settings->hasTitle = true;
        copyUpTo(settings->title, line->value, SCRIPT_LINE_CAPACITY);
      }
      break;
    case COMMAND_PATH:
      // Path is skipped once destPath holds something, so a -d destination from the command line
      // wins over the script.
      if (pass == PASS_DIALOG && settings->destPath[0] == 0) runPathCommand(context, line);
      break;
    // Silent and Overwrite are applied again in every pass. Within a pass the last Overwrite line
    // wins, and Silent stops changing once it reaches 1.
    case COMMAND_SILENT:
      runSilent(line, settings);
      break;
    case COMMAND_OVERWRITE:
      runOverwrite(line, settings);
      break;
    case COMMAND_SETUP:
      if (pass == PASS_SETUP && laterPass) addLaunchRequest(context, line, false);
      break;
    case COMMAND_TEMP_MODE:
      // TempMode acts twice: its early pass only sets flags, and the temp-folder pass asks about
      // the folder and makes it.
      if (pass == PASS_EARLY) runEarlyTempMode(settings);
      if (pass == PASS_TEMP_FOLDER) runTempFolderCommand(context, line);
      break;
    case COMMAND_LICENSE:
      if (pass == PASS_LICENSE) runLicense(line, settings);
      break;
    case COMMAND_PRESETUP:
      if (pass == PASS_PRESETUP && laterPass) addLaunchRequest(context, line, true);
      break;
    case COMMAND_SHORTCUT:
      if (pass == PASS_SHORTCUT && laterPass) addShortcutRequest(context, line);
      break;
    case COMMAND_SAVE_PATH:
      if (pass == PASS_EARLY) settings->savePath = true;
      break;
    case COMMAND_NONE:
      break;
  }
}

// Reads the line at text into line; false at the end of the text.
static bool readLine(const char* text, const ScriptSystem* system, ScriptLine* line) {
  ScriptLineInfo info;
  line->next = readScriptLine(text, line->name, line->rawValue, SCRIPT_LINE_CAPACITY, &info);
  if (line->next == nullptr) return false;
  line->hasEquals = info.hasEquals;
  system->expandEnvironment(line->rawValue, line->value, SCRIPT_LINE_CAPACITY);
  const char* field = line->value;
  // Once splitField returns null, each later call gets a null position and leaves its field empty.
  // For example, "a,b" gives "a", "b" and four empty fields.
  for (int i = 0; i < SCRIPT_FIELD_COUNT; ++i) {
    field = splitField(field, line->fields[i], SCRIPT_LINE_CAPACITY);
  }
  return true;
}

void runScript(const char* text, ScriptPass pass, const char* destination,
               const ScriptSystem* system, SfxSettings* settings, ScriptActions* actions) {
  if (text == nullptr) return;
  // This one record is reused for every line of the pass and freed after the last one.
  ScriptLine* const line = static_cast<ScriptLine*>(memAlloc(sizeof(ScriptLine)));
  if (line == nullptr) reportOutOfMemory();
  const ScriptContext context = {settings, system, destination, actions};
  // A block's lines are read as commands too: the next line is the one after the command.
  for (const char* p = text; readLine(p, system, line); p = line->next) {
    runLine(&context, pass, line);
  }
  memFree(line);
}

void rememberedPathName(const char* scriptPath, char* out) {
  copyUpTo(out, scriptPath, NAME_CAPACITY);
  // For example, "C:\Apps/Tool" becomes "C%%Apps%Tool".
  for (char* p = out; *p != 0; p = nextChar(p)) {
    if (*p == ':' || *p == '\\' || *p == '/') *p = '%';
  }
}
