// The run log that -log asks for: lines of a local time, the text in UTF-8 and a line end,
// with the password never written, appended to a file. The file is opened for each line and
// closed again, so that an elevated copy can append between two lines of this one, and every
// line is on disk at once.
#pragma once

#include "base/time_record.h"
#include "base/types.h"

// The log's file as a full name: the run moves into the destination after it is opened.
// Empty while there is no usable log.
struct RunLogFile {
  char fileName[NAME_CAPACITY];
};

// Takes path (relative to the current folder) as the log's file and checks that it can be
// appended to, creating it when missing. False leaves the log unusable (fileName empty).
bool openRunLogFile(RunLogFile* log, const char* path);
// Appends one line (formatRunLogLine) with the local time now; nothing when unusable.
void appendRunLogLine(const RunLogFile* log, const TimeRecord* now, const char* text, const char* secret);

// Texts longer than this are cut; the message log's own lines are shorter.
const int RUN_LOG_TEXT_CAPACITY = 4096;

// Formats one line into a block of its own: "YYYY-MM-DD hh:mm:ss ", text (ANSI) as UTF-8
// with every occurrence of secret (when not empty) written as "***" and line breaks as
// blanks, then CR LF. Returns
// the block (free it with memFree) and its length in *length; null when out of memory.
char* formatRunLogLine(const TimeRecord* time, const char* text, const char* secret, int* length);
