// The script checker. It walks the lines as the pass runner does: a block's lines are read
// as lines too (the module examines them as commands), so a block only changes how a line
// is judged, not which lines are seen.
#include "install/script_check.h"

#include "base/memory.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "install/script_command_names.h"
#include "install/script_commands.h"
#include "install/script_paths.h"

// Values of this length or more are ignored by the module.
static const int LAUNCH_VALUE_LIMIT = 1014;
static const int PATH_VALUE_LIMIT = NAME_CAPACITY;
// A block that is never closed covers every line after its command.
static const int WHOLE_REST = 0x7FFFFFFF;

// One line as the module reads it; large, so it is allocated once per check.
struct CheckedLine {
  char name[SCRIPT_LINE_CAPACITY];
  char value[SCRIPT_LINE_CAPACITY];
  char trimmed[SCRIPT_LINE_CAPACITY];
  ScriptLineInfo info;
};

struct Checker {
  const ScriptCheckHooks* hooks;
  int lineNumber;  // of the physical line the last piece came from
  bool continues;  // the last piece was cut: the next piece is the same physical line
  int blockPiecesLeft;  // lines of a Text or License block still to come
  int findings;
};

static void report(Checker* checker, ScriptFinding finding, const char* subject) {
  ++checker->findings;
  checker->hooks->report(checker->lineNumber, finding, subject, checker->hooks->context);
}

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

// text without the blanks and tabs around it, into out (SCRIPT_LINE_CAPACITY bytes).
static void trimBlanks(const char* text, char* out) {
  while (isBlank(*text)) ++text;
  copyUpTo(out, text, SCRIPT_LINE_CAPACITY);
  int length = strLength(out);
  while (length > 0 && isBlank(out[length - 1])) out[--length] = 0;
}

// A name an author would have meant as a command: one word of letters and digits.
static bool isWord(const char* text) {
  if (*text == 0) return false;
  for (; *text != 0; ++text) {
    const char c = *text;
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return false;
  }
  return true;
}

// The lines of the block that starts at text, as readTextBlock collects them: leading "{"
// lines and the text up to the line that starts with "}". WHOLE_REST when there is none.
static int blockPieces(const char* text, char* piece) {
  int pieces = 0;
  bool collected = false;
  ScriptLineInfo info;
  for (const char* p = text; (p = readScriptLine(p, piece, nullptr, SCRIPT_LINE_CAPACITY, &info)) != nullptr;) {
    if (piece[0] == '}') return pieces;
    if (piece[0] != '{' || collected) collected = true;
    ++pieces;
  }
  return WHOLE_REST;
}

static void checkSetup(Checker* checker, const char* value, char* scratch) {
  char parameters[NAME_CAPACITY];
  char command[NAME_CAPACITY];
  copyUpTo(command, value, NAME_CAPACITY);
  splitLaunchCommand(command, parameters);
  const char* const name = command[0] == '"' ? command + 1 : command;
  // Absolute names and names made from the environment are not the archive's to hold.
  if (name[0] == 0 || isAbsolutePath(name) || strFindChar(name, '%') != nullptr) return;
  normalizePath(name, scratch, NAME_CAPACITY);
  const ScriptCheckHooks* const hooks = checker->hooks;
  if (hooks->archiveHolds(scratch, hooks->context)) return;
  copyUpTo(command, scratch, NAME_CAPACITY - 4);
  strAppend(command, ".exe");
  if (!hooks->archiveHolds(command, hooks->context)) report(checker, FINDING_PROGRAM_NOT_IN_ARCHIVE, scratch);
}

static void checkCommand(Checker* checker, ScriptCommand command, CheckedLine* line, const char* next) {
  if (checker->blockPiecesLeft > 0) report(checker, FINDING_COMMAND_IN_BLOCK, line->name);
  const char* value = line->value;
  switch (command) {
    case COMMAND_PATH:
      if (*value == '"') ++value;
      if (strLength(value) >= PATH_VALUE_LIMIT) report(checker, FINDING_VALUE_TOO_LONG, line->name);
      return;
    case COMMAND_SETUP:
    case COMMAND_PRESETUP:
      if (strLength(value) >= LAUNCH_VALUE_LIMIT) {
        report(checker, FINDING_VALUE_TOO_LONG, line->name);
      } else if (command == COMMAND_SETUP && checker->hooks->archiveHolds != nullptr) {
        checkSetup(checker, value, line->trimmed);
      }
      return;
    case COMMAND_TEXT:
    case COMMAND_LICENSE:
      if ((command == COMMAND_TEXT && line->info.hasEquals) || checker->blockPiecesLeft > 0) return;
    {
      const int pieces = blockPieces(next, line->trimmed);
      if (pieces == WHOLE_REST) report(checker, FINDING_UNCLOSED_BLOCK, line->name);
      // The command's own line is counted off first.
      checker->blockPiecesLeft = pieces == WHOLE_REST ? WHOLE_REST : pieces + 1;
      return;
    }
    default:
      return;
  }
}

static void checkNonCommand(Checker* checker, CheckedLine* line) {
  if (checker->blockPiecesLeft > 0) return;  // the text of a block
  trimBlanks(line->name, line->trimmed);
  if (scriptCommandOf(line->trimmed) != COMMAND_NONE) {
    report(checker, isBlank(line->name[0]) ? FINDING_BLANK_BEFORE_NAME : FINDING_BLANK_AFTER_NAME, line->trimmed);
  } else if (line->info.hasEquals && isWord(line->trimmed)) {
    report(checker, FINDING_UNKNOWN_COMMAND, line->trimmed);
  }
}

int checkScript(const char* text, const ScriptCheckHooks* hooks) {
  CheckedLine* const line = static_cast<CheckedLine*>(memAlloc(sizeof(CheckedLine)));
  if (line == nullptr) reportOutOfMemory();
  Checker checker = {hooks, 0, false, 0, 0};
  const char* next;
  for (const char* p = text; (next = readScriptLine(p, line->name, line->value, SCRIPT_LINE_CAPACITY, &line->info));
       p = next) {
    if (!checker.continues) ++checker.lineNumber;
    if (line->info.overlong && !checker.continues) report(&checker, FINDING_OVERLONG_LINE, "");
    checker.continues = line->info.overlong;
    const ScriptCommand command = scriptCommandOf(line->name);
    if (command != COMMAND_NONE) {
      checkCommand(&checker, command, line, next);
    } else {
      checkNonCommand(&checker, line);
    }
    if (checker.blockPiecesLeft > 0) --checker.blockPiecesLeft;
  }
  memFree(line);
  return checker.findings;
}

const char* scriptFindingText(ScriptFinding finding) {
  switch (finding) {
    case FINDING_UNKNOWN_COMMAND: return "unknown command; the installer ignores this line";
    case FINDING_BLANK_BEFORE_NAME: return "a blank before the command name; the installer ignores this line";
    case FINDING_BLANK_AFTER_NAME: return "a blank after the command name; the installer ignores this line";
    case FINDING_UNCLOSED_BLOCK: return "the block is never closed with a line starting with '}'; it takes in the rest of the script";
    case FINDING_COMMAND_IN_BLOCK: return "this line of a Text or License block is also carried out as a command";
    case FINDING_PROGRAM_NOT_IN_ARCHIVE: return "the program is not in the archive";
    case FINDING_OVERLONG_LINE: return "the line has 4096 characters or more; the installer reads the rest as another line";
    case FINDING_VALUE_TOO_LONG: return "the value is too long; the installer ignores this line";
  }
  return "";
}
