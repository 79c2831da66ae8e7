// The run log that -log names: every line of the message log, every box and prompt with its
// answer, the programs started, and the start and end of the run, appended to a file as
// UTF-8 lines with their time. Both copies of an elevated run append to the same file.
#pragma once

// Takes the log's file from the settings (made a full name now, as the run later moves into
// the destination) and checks that it can be written. True when there is no log, or one
// that can be written; false leaves logging off.
bool openRunLog();
// Appends one line (ANSI text); nothing when there is no log.
void writeRunLog(const char* text);
// The same, printf-like (see formatText).
void writeRunLogFormat(const char* format, ...);
