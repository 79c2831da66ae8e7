// The commands that propose the destination: Path (under the program files folder unless
// written as a relative or absolute folder, or remembered from an earlier run) and TempMode
// (a new folder under the user's temporary folder, after an optional question).
#include "base/char_sets.h"
#include "base/format.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "install/script_commands.h"
#include "install/script_paths.h"

// The temporary folder's name starts with this; the clean-up removes only such folders.
static const char TEMP_FOLDER_PREFIX[] = "TulSFX";
// Numbered names tried before giving up on a temporary folder of our own.
static const int TEMP_FOLDER_ATTEMPTS = 1000;
// The question is shown in a message box; longer texts are cut.
static const int QUESTION_CAPACITY = 2048;

// The folder Path names, before any remembered destination: ".\x" is x relative to the
// current folder, a rooted or drive path is used as written, anything else goes under the
// program files folder.
static void resolvePath(const ScriptSystem* system, const char* value, char* out) {
  if (value[0] == '.' && value[1] == '\\') {
    copyUpTo(out, value + 2, NAME_CAPACITY);
    return;
  }
  if (value[0] == '\\' || isDriveLetter(value)) {
    copyUpTo(out, value, NAME_CAPACITY);
    return;
  }
  if (!system->readProgramFilesFolder(out, NAME_CAPACITY)) {
    copyUpTo(out, value, NAME_CAPACITY);
    return;
  }
  if (out[0] != 0 && *lastCharOf(out) != '\\') copyUpTo(out + strLength(out), "\\", 2);
  // A folder too long for the value keeps the program files folder alone.
  if (strLength(out) + strLength(value) < NAME_CAPACITY - 1) strAppend(out, value);
}

void runPathCommand(const ScriptContext* context, const ScriptLine* line) {
  const char* value = line->value;
  if (*value == '"') ++value;
  if (strLength(value) >= NAME_CAPACITY) return;
  char path[NAME_CAPACITY];
  resolvePath(context->system, value, path);
  char* const lastQuote = findLastChar(path, '"');
  if (lastQuote != nullptr && lastQuote[1] == 0) *lastQuote = 0;
  SfxSettings* const settings = context->settings;
  copyUpTo(settings->scriptPath, path, NAME_CAPACITY);
  copyUpTo(settings->proposedPath, path, NAME_CAPACITY);
  if (!settings->savePath) return;
  char valueName[NAME_CAPACITY];
  char remembered[NAME_CAPACITY];
  rememberedPathName(path, valueName);
  if (context->system->readRememberedPath(valueName, remembered, NAME_CAPACITY)) {
    copyUpTo(settings->proposedPath, remembered, NAME_CAPACITY);
  }
}

// The question's text from the first length bytes of text: "\\" stands for '\' and "\n"
// for a line break.
static void unescapeQuestion(const char* text, int length, char* out) {
  int used = 0;
  const char* const end = text + length;
  for (const char* p = text; p < end && *p != 0 && used < QUESTION_CAPACITY - 1; ++p) {
    // A double-byte character may end in the byte of '\': copy it whole.
    if (nextChar(p) == p + 2 && used < QUESTION_CAPACITY - 2) {
      out[used++] = *p++;
      out[used++] = *p;
    } else if (p[0] == '\\' && (p[1] == '\\' || p[1] == 'n')) {
      out[used++] = p[1] == 'n' ? '\n' : '\\';
      ++p;
    } else {
      out[used++] = *p;
    }
  }
  out[used] = 0;
}

// Asks the TempMode question when there is one; false when the user refused.
static bool confirmTempMode(const ScriptContext* context, const ScriptLine* line) {
  if (line->value[0] == 0 || context->settings->silentFromCommandLine) return true;
  char question[QUESTION_CAPACITY];
  const char* title = line->fields[1];
  const char* const at = findChar(line->value, '@');
  if (at != nullptr && findChar(line->value, ',') == nullptr) {
    unescapeQuestion(line->value, int(at - line->value), question);
    title = at + 1;
  } else {
    unescapeQuestion(line->fields[0], SCRIPT_LINE_CAPACITY, question);
  }
  return context->system->askYesNo(question, title);
}

// Creates the first free numbered folder under the temporary folder; creating it is the
// test for "free", so a folder someone else made first is never taken over.
static bool createTempFolder(const ScriptSystem* system, char* out) {
  char base[NAME_CAPACITY];
  if (!system->readTempFolder(base, NAME_CAPACITY)) return false;
  for (int n = 0; n < TEMP_FOLDER_ATTEMPTS; ++n) {
    char name[32];
    formatText(name, sizeof(name), "%s%d", TEMP_FOLDER_PREFIX, n);
    joinToFolder(base, name, out, NAME_CAPACITY);
    if (system->createNewFolder(out)) return true;
  }
  return false;
}

void runTempFolderCommand(const ScriptContext* context, const ScriptLine* line) {
  SfxSettings* const settings = context->settings;
  if (!confirmTempMode(context, line)) {
    settings->keepTempFolder = true;
    settings->cancelState = CANCEL_REQUESTED;
    return;
  }
  char folder[NAME_CAPACITY];
  if (!createTempFolder(context->system, folder)) return;
  copyUpTo(settings->proposedPath, folder, NAME_CAPACITY);
  copyUpTo(settings->tempFolder, folder, NAME_CAPACITY);
}
