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
// A new volume is being read; kind is the command letter ('X', 'T', ...).
void reportVolume(char kind, const char* volumeName);
// Progress of the current archive (done of total) and of the current file.
void reportProgress(int64_t total, int64_t done, int64_t fileSize, int64_t fileDone);
// Processes at most one pending window message (nothing on a console).
void pumpOneMessage();
// Non-zero once the user asked to cancel.
int cancelState();
// Called by stop() after the code is recorded and files are closed, just before the exit.
void fatalStop();

// Asks whether a failed write should be retried; `text` is the formatted message.
bool askRetryWrite(const char* text);
// Asks for a password. purpose: 1 a file's data, 2 the archive's headers. Writes at most
// capacity - 1 characters and a terminator; false when no password was given.
bool askPassword(int purpose, const char* name, char* password, int capacity);
// Asks what to do about an existing output. Returns 'Y' overwrite, 'N' skip, 'R' rename
// (newName then holds the new name, NAME_CAPACITY bytes) or 'C' cancel.
char askReplace(const char* name, int64_t size, const TimeRecord* modified, char* newName);
// Asks for the next volume; newName (NAME_CAPACITY bytes) holds the proposed name and may be
// changed. False when the user declines.
bool askNextVolume(char* newName);
