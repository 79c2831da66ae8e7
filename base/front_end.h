// The calls the core makes upward into whichever front end is linked: the module's dialogs
// (ui/), the tul console (cli/) or the recording stub of the tests (tests/stubs/). Each
// front end implements every function declared here.
#pragma once

#include "base/time_record.h"
#include "base/types.h"

// Text of a message number (base/messages.h) in the user's language; "" for unknown numbers.
const char* loadText(uint32_t id);

// The common error report: formats `format` (printf-like, see formatText) and logs it as an
// error line. Does nothing for an empty format or once the user has cancelled. The archive
// name is context only; it is not part of the text.
void reportError(const char* archiveName, const char* format, ...);
// Null format: only counts an error. Empty format: nothing. Else formats and logs an error line.
void logError(const char* format, ...);
// Formats and logs a normal line.
void logMessage(const char* format, ...);
// Logs "Extracting %s" or "Skipping %s"; false when the user has cancelled.
bool reportFileStart(const char* name, bool skipping);
// A new volume is being read, by an extraction or (testing) by a test.
void reportVolume(const char* volumeName, bool testing);
// Progress of the current archive (done of total) and of the current file.
void reportProgress(int64_t total, int64_t done, int64_t fileSize, int64_t fileDone);
// Processes at most one pending window message (nothing on a console).
void pumpOneMessage();
// Non-zero once the user asked to cancel.
int cancelState();
// The run ends on a fatal error (the heap is exhausted): called after the code is recorded
// and files are closed, just before the program ends the process.
void fatalStop();

// Asks whether a failed write should be retried; `text` is the formatted message.
bool askRetryWrite(const char* text);
// What a password is asked for.
enum PasswordPurpose : uint8_t {
  PASSWORD_FOR_FILE,  // the data of the file `name`
  PASSWORD_FOR_HEADERS,  // the encrypted headers of the archive `name`
};
// Asks for a password. Writes at most capacity - 1 characters and a terminator; false when
// no password was given.
bool askPassword(PasswordPurpose purpose, const char* name, char* password, int capacity);

// The answers to the question about an existing output.
enum ReplaceAnswer : uint8_t {
  REPLACE_YES,  // overwrite it
  REPLACE_NO,  // keep it and skip the entry
  REPLACE_RENAME,  // write the entry under the name the user typed
  REPLACE_CANCEL,  // end the whole run
};
// Asks what to do about an existing output; for REPLACE_RENAME newName (NAME_CAPACITY
// bytes) holds the new name.
ReplaceAnswer askReplace(const char* name, int64_t size, const TimeRecord* modified, char* newName);
// Asks for the next volume; newName (NAME_CAPACITY bytes) holds the proposed name and may be
// changed. False when the user declines.
bool askNextVolume(char* newName);
