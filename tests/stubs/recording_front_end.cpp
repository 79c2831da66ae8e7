// Recording implementation of the front-end calls for the unit tests.
#include "tests/stubs/recording_front_end.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/format.h"
#include "base/front_end.h"
#include "base/memory.h"
#include "base/messages.h"
#include "files/disk_file.h"
#include "files/error_state.h"
#include "texts/message_texts.h"

// The single recorder that every front-end call in this file reads and writes. Tests reach it
// through frontEnd(), and its state carries over from one test to the next until resetFrontEnd()
// runs.
static RecordingFrontEnd recorder;

RecordingFrontEnd& frontEnd() { return recorder; }
// Assigning a default-built value clears the lines, every counter, cancel, the atProgress hook and
// every scripted answer queue in one step.
void resetFrontEnd() { recorder = RecordingFrontEnd(); }

// Only lines marked as errors are joined. The separator goes before every line but the first, so
// the result has no trailing newline and is empty when no error was recorded.
std::string errorLines() {
  std::string all;
  for (const RecordedLine& line : recorder.lines) {
    if (!line.isError) continue;
    if (!all.empty()) all += "\n";
    all += line.text;
  }
  return all;
}

// Compares the whole text exactly, against error and ordinary lines alike.
bool hasLine(const std::string& text) {
  for (const RecordedLine& line : recorder.lines) {
    if (line.text == text) return true;
  }
  return false;
}

// The text is formatted into a 4096-byte stack buffer and then copied into the recorded
// std::string, so the buffer need not outlive the call.
static void addLine(bool isError, const char* format, va_list arguments) {
  char text[4096];
  formatTextV(text, sizeof(text), format, arguments);
  recorder.lines.push_back({isError, text});
}

const char* loadText(uint32_t id) { return defaultMessageText(id); }

// The first argument is ignored. While a cancel is pending, or when the format is null or empty,
// nothing is recorded and no error is counted.
void reportError(const char*, const char* format, ...) {
  if (recorder.cancel != 0 || format == nullptr || format[0] == 0) return;
  va_list arguments;
  va_start(arguments, format);
  addLine(true, format, arguments);
  va_end(arguments);
  ++recorder.errorCount;
}

void logError(const char* format, ...) {
  // A null format still counts as an error, though it records no line. An empty format (below)
  // neither records nor counts.
  if (format == nullptr) {
    ++recorder.errorCount;
    return;
  }
  if (format[0] == 0) return;
  va_list arguments;
  va_start(arguments, format);
  addLine(true, format, arguments);
  va_end(arguments);
  ++recorder.errorCount;
}

// Records a non-error line. The format is not checked for null here.
void logMessage(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  addLine(false, format, arguments);
  va_end(arguments);
}

// The return value tells the caller to go on. Once a test sets cancel, or cancelAtProgress fires,
// it turns false, but the line is still recorded.
bool reportFileStart(const char* name, bool skipping) {
  char text[FORMAT_CAPACITY];
  formatText(text, sizeof(text), loadText(skipping ? MSG_SKIPPING : MSG_EXTRACTING), name);
  recorder.lines.push_back({false, text});
  return recorder.cancel == 0;
}

void reportVolume(const char* volumeName, bool testing) {
  // Testing runs leave no volume line.
  if (testing) return;
  char text[FORMAT_CAPACITY];
  formatText(text, sizeof(text), loadText(MSG_EXTRACTING_FROM), volumeName);
  recorder.lines.push_back({false, text});
}

// Report numbers start at 1. For example, cancelAtProgress 3 sets cancel on the third report, and
// the default 0 never matches. The hook runs after that check, so it already sees the cancel.
void reportProgress(int64_t, int64_t done, int64_t, int64_t) {
  recorder.lastProgressDone = done;
  ++recorder.progressReports;
  if (recorder.progressReports == recorder.cancelAtProgress) recorder.cancel = 1;
  if (recorder.atProgress != nullptr) recorder.atProgress();
}

void pumpOneMessage() {}

int cancelState() { return recorder.cancel; }

// The end on an exhausted heap: its error lines go to stderr so death tests can match them.
void fatalStop() {
  // Writes the error lines to stderr so death tests can match them.
  ++recorder.fatalStops;
  fprintf(stderr, "%s\n", errorLines().c_str());
}

// The error is logged first so that fatalStop's stderr output includes it. Files are then closed,
// and exit ends the process, so this call never returns.
void reportOutOfMemory() {
  logError("%s", loadText(MSG_OUT_OF_MEMORY));
  closeAllFiles();
  fatalStop();
  exit(EXIT_OUT_OF_MEMORY);
}

bool askRetryWrite(const char*) {
  // Counts every prompt, including those with no scripted answer. An empty queue answers no.
  ++recorder.retryPrompts;
  if (recorder.retryAnswers.empty()) return false;
  const bool answer = recorder.retryAnswers.front();
  recorder.retryAnswers.erase(recorder.retryAnswers.begin());
  return answer;
}

bool askPassword(PasswordPurpose purpose, const char*, char* password, int capacity) {
  ++recorder.passwordPrompts;
  // The purpose is recorded before an answer is looked for. A scripted empty string is used up and
  // declines, just like an empty queue.
  recorder.passwordPurposes.push_back(purpose);
  if (recorder.passwords.empty()) return false;
  const std::string answer = recorder.passwords.front();
  recorder.passwords.erase(recorder.passwords.begin());
  if (answer.empty()) return false;
  // The copy is cut to capacity - 1 characters and terminated. For example, capacity 4 with
  // "secret" gives "sec". Capacity must be at least 1.
  strncpy(password, answer.c_str(), size_t(capacity - 1));
  password[capacity - 1] = 0;
  return true;
}

ReplaceAnswer askReplace(const char*, int64_t, const TimeRecord*, char* newName) {
  ++recorder.replacePrompts;
  if (recorder.replaceAnswers.empty()) return REPLACE_YES;
  const ReplaceAnswer answer = recorder.replaceAnswers.front();
  recorder.replaceAnswers.erase(recorder.replaceAnswers.begin());
  // A rename answer uses up a name only when one is queued. Otherwise newName is left as the
  // caller passed it.
  if (answer == REPLACE_RENAME && !recorder.renameNames.empty()) {
    strncpy(newName, recorder.renameNames.front().c_str(), NAME_CAPACITY - 1);
    newName[NAME_CAPACITY - 1] = 0;
    recorder.renameNames.erase(recorder.renameNames.begin());
  }
  return answer;
}

bool askNextVolume(char* newName) {
  // The proposal is saved before a scripted answer can overwrite newName.
  recorder.nextVolumeProposals.push_back(newName);
  if (recorder.nextVolumeAnswers.empty()) return false;
  const std::string answer = recorder.nextVolumeAnswers.front();
  recorder.nextVolumeAnswers.erase(recorder.nextVolumeAnswers.begin());
  // An empty answer keeps the proposed name but still returns true, that is, it accepts.
  if (!answer.empty()) {
    strncpy(newName, answer.c_str(), NAME_CAPACITY - 1);
    newName[NAME_CAPACITY - 1] = 0;
  }
  return true;
}
