// The process-wide error state: the exit code with its priority rule, and the report
// routines that show a message about a file. Nothing here ends the process: fatal problems
// travel as results to the program, which decides.
#pragma once

#include "base/types.h"

// Exit codes of the program.
const int EXIT_SUCCESS_CODE = 0;
const int EXIT_WARNING = 1;
const int EXIT_FATAL = 2;
const int EXIT_CRC_ERROR = 3;
const int EXIT_WRITE_ERROR = 5;
const int EXIT_OPEN_ERROR = 6;
const int EXIT_OUT_OF_MEMORY = 8;
const int EXIT_CREATE_ERROR = 9;
const int EXIT_USER_BREAK = 255;

struct ErrorState {
  int32_t code;
  bool noRetryPrompt;  // a failed write is not offered for retry
};

// The one instance of the process.
extern ErrorState errorState;

// Back to code 0, noRetryPrompt off.
void errorStateReset();
int errorStateCode();
// Records a code: 1 and 255 only over 0, 2 only over 0 and 1, every other code always.
void errorStateRecord(int code);

// Report routines; `name` is the file concerned.
void reportOpenError(const char* name);
void reportCreateError(const char* name);
// Offers to retry a failed write (false at once when noRetryPrompt is set). Keeps the
// system's last error across the question.
bool askRetryAfterWriteError(const char* name);
