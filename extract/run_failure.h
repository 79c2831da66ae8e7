// Why a run ended before its end: a problem it cannot go on after. The extraction loop
// records it and deletes the half-written output; the program reports it and ends with its
// exit code.
#pragma once

#include "base/messages.h"
#include "base/types.h"
#include "files/disk_file.h"

enum RunFailure : uint8_t {
  RUN_NOT_FAILED,
  RUN_READ_FAILED,  // the archive could not be read
  RUN_WRITE_FAILED,  // an output could not be written and the user did not retry
  RUN_SEEK_FAILED,  // a file could not be positioned
  RUN_CLOSE_FAILED,  // an output could not be closed
  RUN_VOLUME_NOT_AN_ARCHIVE,  // a volume the data went on into is no archive (reported by the switch)
};

// The failure a file problem makes.
RunFailure runFailureOf(FileProblem problem);
// The exit code of a failure: 5 for a write, else 2.
int runFailureExitCode(RunFailure failure);
// Reports the failure about the file `name` through the front end ("Read error in the file
// %s" and the like); nothing for one already reported.
void reportRunFailure(RunFailure failure, const char* name);
