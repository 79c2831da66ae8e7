// The failures that end a run, their exit codes and their messages.
#include "extract/run_failure.h"

#include "base/front_end.h"
#include "files/error_state.h"

// FILE_NO_PROBLEM, and any value outside the listed cases, yields RUN_NOT_FAILED.
RunFailure runFailureOf(FileProblem problem) {
  switch (problem) {
    case FILE_READ_FAILED: return RUN_READ_FAILED;
    case FILE_WRITE_FAILED: return RUN_WRITE_FAILED;
    case FILE_SEEK_FAILED: return RUN_SEEK_FAILED;
    case FILE_CLOSE_FAILED: return RUN_CLOSE_FAILED;
    case FILE_NO_PROBLEM: break;
  }
  return RUN_NOT_FAILED;
}

int runFailureExitCode(RunFailure failure) {
  if (failure == RUN_NOT_FAILED) return EXIT_SUCCESS_CODE;
  // Only a write failure has an exit code of its own; read, seek and close failures all give
  // EXIT_FATAL.
  return failure == RUN_WRITE_FAILED ? EXIT_WRITE_ERROR : EXIT_FATAL;
}

void reportRunFailure(RunFailure failure, const char* name) {
  static const MessageId MESSAGES[] = {MSG_READ_ERROR, MSG_WRITE_ERROR, MSG_SEEK_ERROR, MSG_CLOSE_ERROR};
  if (failure < RUN_READ_FAILED || failure > RUN_CLOSE_FAILED) return;
  // Indexing from RUN_READ_FAILED needs the failures from RUN_READ_FAILED to RUN_CLOSE_FAILED in
  // the table's order; RUN_NOT_FAILED and other values report nothing.
  reportError(nullptr, loadText(MESSAGES[failure - RUN_READ_FAILED]), name);
}
