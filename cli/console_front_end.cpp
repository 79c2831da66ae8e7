// The front-end calls of the core for tul: messages on standard error (error lines marked),
// a progress figure on a terminal, and questions on the terminal when standard input is
// one. Without a terminal every question has a fixed answer that never overwrites, never
// guesses a password and never waits.
#include "cli/console_front_end.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/char_sets.h"
#include "base/format.h"
#include "base/front_end.h"
#include "base/messages.h"
#include "base/strings.h"
#include "cli/password_input.h"
#include "cli/platform.h"
#include "cli/text_forms.h"
#include "base/memory.h"
#include "files/disk_file.h"
#include "files/error_state.h"
#include "texts/message_texts.h"

namespace {

// The one settings object all functions here read; initConsole fills its two terminal fields and
// commands change the rest through consoleSettings().
ConsoleSettings settings;
// True while the last line of standard error holds a percent figure, which clearProgress must
// erase before any other text is written.
bool progressShown = false;
// The figure last written, or -1 when none is shown, so the next reportProgress call always draws
// one.
int lastPercent = -1;
// A replace question answered with All or Never answers the rest by itself.
bool replaceAnswerLasts = false;
// Read by askReplace only while replaceAnswerLasts is set: All stores REPLACE_YES and nEver stores
// REPLACE_NO, and nothing here resets either.
ReplaceAnswer lastingReplaceAnswer = REPLACE_NO;

// Messages may hold a whole path and more.
const int MESSAGE_CAPACITY = 4096;
// Progress is shown in whole percent, from 0 to 100.
const int PERCENT = 100;

// Formats into a MESSAGE_CAPACITY-byte buffer in the core's ANSI text, then converts the result to
// UTF-8 for output.
std::string formatArguments(const char* format, va_list arguments) {
  char text[MESSAGE_CAPACITY];
  formatTextV(text, sizeof(text), format, arguments);
  return ansiToUtf8(text);
}

// Erases any progress figure first, so the line starts at the left edge and not after the percent.
void writeLine(int stream, const std::string& text) {
  clearProgress();
  writeText(stream, text + "\n");
}

// Asks on the terminal and gives the first character of the answer, upper-cased; 0 at the
// end of input.
char askLetter(const std::string& question) {
  clearProgress();
  writeText(STREAM_ERROR, question);
  std::string answer;
  // End of input gives 0, which the replace question treats as Quit; a blank line gives ' ', which
  // matches none of the letters callers check.
  if (!readTerminalLine(&answer, false)) return 0;
  const size_t first = answer.find_first_not_of(" \t");
  if (first == std::string::npos) return ' ';
  const char letter = answer[first];
  // Only ASCII a to z is upper-cased; an answer of "  yes" gives 'Y'.
  return letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter;
}

std::string describeTime(const TimeRecord* time) {
  // Without a stored time a fixed text stands in for the date.
  if (!timeIsPresent(time)) return "unknown time";
  char text[64];
  // Every field is zero-padded to a fixed width: four digits for the year and two for each of the
  // others.
  formatText(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", time->year, time->month,
             time->day, time->hour, time->minute, time->second);
  return text;
}

// Copies UTF-8 text typed by the user into a core name buffer (ANSI, NAME_CAPACITY bytes).
bool storeTypedName(const std::string& typed, char* buffer) {
  CoreName name;
  // Empty input, or a name coreNameOf refuses, leaves the buffer untouched and gives false.
  if (typed.empty() || !coreNameOf(typed, &name)) return false;
  copyUpTo(buffer, name.narrow.c_str(), NAME_CAPACITY);
  return true;
}

ReplaceAnswer askReplaceOnTerminal(const std::string& name, int64_t size, const TimeRecord* modified,
                                   char* newName) {
  char sizeText[32];
  // The size goes through long long so that %lld matches it on every platform.
  formatText(sizeText, sizeof(sizeText), "%lld", static_cast<long long>(size));
  const std::string question = name + " exists. Replace it with the archived file (" + sizeText +
                               " bytes, " + describeTime(modified) +
                               ")?\n[Y]es, [N]o, [A]ll, n[E]ver, [R]ename, [Q]uit: ";
  // Loops until an answer is recognised: an unknown letter or a rename whose name cannot be stored
  // asks the whole question again.
  for (;;) {
    switch (askLetter(question)) {
      case 'Y':
        return REPLACE_YES;
      case 'N':
        return REPLACE_NO;
      case 'A':
        // All and nEver also set the lasting answer, so askReplace answers every later file
        // without asking.
        replaceAnswerLasts = true;
        lastingReplaceAnswer = REPLACE_YES;
        return REPLACE_YES;
      case 'E':
        replaceAnswerLasts = true;
        lastingReplaceAnswer = REPLACE_NO;
        return REPLACE_NO;
      case 'R': {
        // A stored name is written into newName for the core; if the rename line hits end of
        // input, the next askLetter also returns 0 and the question ends as Quit.
        writeText(STREAM_ERROR, "New name: ");
        std::string typed;
        if (readTerminalLine(&typed, false) && storeTypedName(typed, newName)) return REPLACE_RENAME;
        break;
      }
      case 'Q':
      // End of input counts as Quit, so a closed input cannot keep the loop asking.
      case 0:
        return REPLACE_CANCEL;
      default:
        break;
    }
  }
}

}  // namespace

// Returned by reference, so that commands can set testing, quiet and muted before they call the
// core.
ConsoleSettings& consoleSettings() { return settings; }

void initConsole() {
  // Questions need a terminal on standard input, and the progress figure needs one on standard
  // error, where it is written.
  settings.interactive = isTerminal(STREAM_INPUT);
  settings.showProgress = isTerminal(STREAM_ERROR);
  // After this, Ctrl+C sets the flag that cancelState reports.
  installBreakHandler();
}

void printError(const std::string& text) {
  writeLine(STREAM_ERROR, "ERROR: " + text);
}

void printNote(const std::string& text) { writeLine(STREAM_ERROR, text); }

void printOutput(const std::string& text) {
  clearProgress();
  writeText(STREAM_OUTPUT, text);
}

// Five spaces cover a figure such as "100%" (four characters), and \r puts the cursor back;
// lastPercent is reset so that the next progress call draws again.
void clearProgress() {
  if (!progressShown) return;
  progressShown = false;
  lastPercent = -1;
  writeText(STREAM_ERROR, "\r     \r");
}

// ---- The core's calls -------------------------------------------------------------------

const char* loadText(uint32_t id) { return defaultMessageText(id); }

// Prints one error line, or only counts it while messages are held back.
static void printOrMuteError(const char* format, va_list arguments) {
  // While muted nothing is printed: the error only raises mutedErrors, so the count is known after
  // the muted pass.
  if (settings.muted) {
    ++settings.mutedErrors;
    return;
  }
  printError(formatArguments(format, arguments));
}

void reportError(const char*, const char* format, ...) {
  // After a break no more errors are shown; a null or empty format shows nothing, and the first
  // argument is ignored.
  if (cancelState() != 0 || format == nullptr || format[0] == 0) return;
  va_list arguments;
  va_start(arguments, format);
  printOrMuteError(format, arguments);
  va_end(arguments);
}

// A null format asks only to count an error: tul keeps no count, its exit code is the error
// state's.
void logError(const char* format, ...) {
  // Unlike reportError, this still prints after a break.
  if (format == nullptr || format[0] == 0) return;
  va_list arguments;
  va_start(arguments, format);
  printOrMuteError(format, arguments);
  va_end(arguments);
}

void logMessage(const char* format, ...) {
  // While muted, log lines are dropped without being counted.
  if (settings.muted) return;
  va_list arguments;
  va_start(arguments, format);
  printNote(formatArguments(format, arguments));
  va_end(arguments);
}

bool reportFileStart(const char* name, bool skipping) {
  if (!settings.quiet) {
    // Skipping takes precedence over testing, so an entry skipped during a test is shown as
    // "Skipping".
    const char* verb = skipping                  ? "Skipping "
                       : settings.testing        ? "Testing "
                                                 : "Extracting ";
    // shownEntryName puts the archive's backslashes into the form this system shows paths in.
    printNote(verb + shownEntryName(ansiToUtf8(name)));
  }
  // The result turns false once Ctrl+C has set the break flag.
  return cancelState() == 0;
}

void reportVolume(const char* volumeName, bool) {
  if (!settings.quiet) printNote("Volume " + ansiToUtf8(volumeName));
}

void reportProgress(int64_t total, int64_t done, int64_t, int64_t) {
  // Nothing is drawn without a terminal on standard error; a total of zero or less is skipped,
  // which also keeps the division below from dividing by zero.
  if (!settings.showProgress || total <= 0) return;
  // If done has reached total, the figure is 100; otherwise, for example, done 1500 of total 4000
  // gives 150000 / 4000 = 37.
  const int percent = int(done >= total ? PERCENT : done * PERCENT / total);
  // A figure is written only when it changes, so many small steps make at most one write per
  // percent.
  if (percent == lastPercent) return;
  lastPercent = percent;
  progressShown = true;
  char text[16];
  // The \r returns to the line start, so each figure overwrites the last one, right-aligned in
  // three columns.
  formatText(text, sizeof(text), "\r%3d%%", percent);
  writeText(STREAM_ERROR, text);
}

void pumpOneMessage() {}

// 1 once any Ctrl+C has been seen, else 0; nothing here clears the flag.
int cancelState() { return breakRequested() ? 1 : 0; }

// Erases the figure and flushes both streams, so that everything shown so far reaches the
// terminal.
void fatalStop() {
  clearProgress();
  std::fflush(stdout);
  std::fflush(stderr);
}

void reportOutOfMemory() {
  // Logs the message, closes files and flushes, then exits with EXIT_OUT_OF_MEMORY, so this call
  // never returns.
  logError("%s", loadText(MSG_OUT_OF_MEMORY));
  closeAllFiles();
  fatalStop();
  std::exit(EXIT_OUT_OF_MEMORY);
}

bool askRetryWrite(const char* text) {
  // Without a terminal a failed write is never retried; on one, only an answer beginning with y
  // retries, and a blank line or end of input means no.
  if (!settings.interactive) return false;
  return askLetter(ansiToUtf8(text) + "\nRetry? [y/N]: ") == 'Y';
}

bool askPassword(PasswordPurpose purpose, const char* name, char* password, int capacity) {
  // The words "the headers of " are added only for PASSWORD_FOR_HEADERS.
  const std::string what = purpose == PASSWORD_FOR_HEADERS ? "the headers of " : "";
  if (!settings.interactive) {
    // Without a terminal no password is asked or guessed; the error points to -p and -P, and false
    // goes back to the core.
    printError("a password is needed for " + what + ansiToUtf8(name) + " (use -p PASSWORD or -P)");
    return false;
  }
  clearProgress();
  writeText(STREAM_ERROR, "Password for " + what + ansiToUtf8(name) + ": ");
  std::string typed;
  // Reserving first keeps the typed line from growing and leaving copies in freed memory.
  typed.reserve(TYPED_LINE_RESERVE);
  // An empty line counts as no password, just like end of input.
  const bool typedOne = readTerminalLine(&typed, true) && !typed.empty();
  if (typedOne) {
    CorePassword converted;
    // Converted without exact, as for reading; the copy is bounded by the caller's capacity.
    toCorePassword(typed, false, &converted);
    copyUpTo(password, converted.text, capacity);
  }
  // Wiped on both paths; converted wipes its own bytes when it goes out of scope.
  wipeText(&typed);
  return typedOne;
}

ReplaceAnswer askReplace(const char* name, int64_t size, const TimeRecord* modified, char* newName) {
  // Once All or nEver has been chosen, no note is shown and no question is asked.
  if (replaceAnswerLasts) return lastingReplaceAnswer;
  const std::string shownName = ansiToUtf8(name);
  if (!settings.interactive) {
    // Without a terminal the existing file is kept, the note tells how to choose, and the warning
    // exit code is recorded.
    printNote(shownName + " exists; skipped (use -y to replace existing files, -n to keep them)");
    errorStateRecord(EXIT_WARNING);
    return REPLACE_NO;
  }
  return askReplaceOnTerminal(shownName, size, modified, newName);
}

bool askNextVolume(char* newName) {
  // On entry newName holds the name of the volume that is expected.
  const std::string shownName = ansiToUtf8(newName);
  if (!settings.interactive) {
    printError("the next volume " + shownName + " is missing");
    return false;
  }
  clearProgress();
  writeText(STREAM_ERROR, "The next volume " + shownName +
                              " is missing. Type its name, or press Enter to try again, "
                              "or type q to stop: ");
  std::string typed;
  // End of input, or a lone q in either case, stops.
  if (!readTerminalLine(&typed, false) || typed == "q" || typed == "Q") return false;
  // Enter alone gives true with newName unchanged, so the same name is tried again; a typed name
  // that cannot be stored gives false.
  return typed.empty() || storeTypedName(typed, newName);
}
