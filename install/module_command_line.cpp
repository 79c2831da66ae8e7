// Parsing the module's command line.
#include "install/module_command_line.h"

#include "base/char_sets.h"
#include "base/strings.h"

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Copies the token at *cursor into token (at most MODULE_TOKEN_CAPACITY - 1 characters,
// quotes dropped) and moves *cursor past it. False when only blanks are left.
static bool nextToken(const char** cursor, char* token) {
  const char* p = *cursor;
  while (isBlank(*p)) ++p;
  if (*p == 0) {
    *cursor = p;
    return false;
  }
  bool quoted = false;
  int length = 0;
  for (; *p != 0 && (quoted || !isBlank(*p)); ++p) {
    if (*p == '"') {
      quoted = !quoted;
    } else if (length < MODULE_TOKEN_CAPACITY - 1) {
      token[length++] = *p;
    }
  }
  token[length] = 0;
  *cursor = p;
  return true;
}

// Whether the switch's text (after '-' or '/') starts with the letters of name, without case.
static bool startsWithLetters(const char* text, const char* name) {
  for (; *name != 0; ++text, ++name) {
    if (oemUpper(*text) != *name) return false;
  }
  return true;
}

// The silent switches: -s, then nothing, '1' or '2' and anything after the digit, or
// exactly "n" (silent with no boxes). A later one replaces an earlier one whole.
static void applySilent(const char* rest, SfxSettings* settings) {
  const bool noBoxes = oemUpper(rest[0]) == 'N' && rest[1] == 0;
  if (*rest == 0 || *rest == '1' || noBoxes) {
    settings->silentMode = SILENT_HIDDEN;
  } else if (*rest == '2') {
    settings->silentMode = SILENT_PROGRESS;
  } else {
    return;
  }
  settings->silentFromCommandLine = true;
  settings->noBoxes = noBoxes;
}

static void applySwitch(const char* text, SfxSettings* settings) {
  if (startsWithLetters(text, "D")) {
    copyUpTo(settings->destPath, text + 1, NAME_CAPACITY);
  } else if (startsWithLetters(text, "LOG")) {
    copyUpTo(settings->logPath, text + 3, NAME_CAPACITY);
  } else if (startsWithLetters(text, "EL") && text[2] == 0) {
    settings->elevated = true;
  } else if (startsWithLetters(text, "P")) {
    copyUpTo(settings->password, text + 1, PASSWORD_CAPACITY);
    settings->passwordFromCommandLine = true;
  } else if (startsWithLetters(text, "SP")) {
    copyUpTo(settings->setupParams, text + 2, NAME_CAPACITY);
  } else if (startsWithLetters(text, "S")) {
    applySilent(text + 1, settings);
  }
}

void parseModuleCommandLine(const char* commandLine, SfxSettings* settings) {
  char token[MODULE_TOKEN_CAPACITY];
  const char* cursor = commandLine;
  if (!nextToken(&cursor, token)) return;  // the program's own name
  while (nextToken(&cursor, token)) {
    if (token[0] == '-' || token[0] == '/') applySwitch(token + 1, settings);
  }
  memFill(token, 0, sizeof(token));  // it may have held the password
}
