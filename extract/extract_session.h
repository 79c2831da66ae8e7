// The extraction loop: turns the blocks of each archive of a run into files and folders
// under the destination, asking about existing files and missing passwords through the
// front end and recording every problem in the error state.
#pragma once

#include "base/message_pump.h"
#include "base/types.h"
#include "extract/extract_options.h"
#include "extract/packed_stream.h"
#include "extract/run_failure.h"
#include "extract/service_data.h"

struct LzDecoder;

struct ExtractSession {
  PackedStream stream;  // the data pump used for every file of the run
  LzDecoder* decoder;  // one decoder for the run, so solid files continue its state
  ServiceUnpacker services;  // the data of service blocks
  MessagePump pump;  // keeps the window alive during the run; starts quiet with it
  int32_t filesDone;  // folders handled and files extracted or tested
  int32_t matchedCount;  // selected file blocks in the current archive
  bool onlyExactMatches;  // every selection in this archive named the entry exactly
  bool cancelled;  // the user cancelled: the run ends, with exit code 255
  RunFailure failure;  // the run ended on a failure it cannot go on after
  char failureName[NAME_CAPACITY];  // the file the failure concerns
  char archiveName[NAME_CAPACITY];
  WideChar archiveWideName[NAME_CAPACITY];
  char password[PASSWORD_CAPACITY];  // for file data; wiped when the session ends
  bool lastFileExtracted;  // service blocks that follow apply to this output
  bool lastFileTested;  // the last entry was tested and found good: blocks that follow are checked
  bool outputPreallocated;  // the current output was given its full size before the data
  char outputName[NAME_CAPACITY];
  WideChar outputWideName[NAME_CAPACITY];  // empty unless the entry has a Unicode name
  bool quietNoFiles;  // a refused password already explained the empty run
  bool avSeen;  // the next file block ends the archive
};

// Prepares the stream and the decoder; the password starts empty.
void extractSessionInit(ExtractSession* session);
// Processes every archive of options->archives in order; records the no-files warning, exit
// code 255 when the user cancelled, or the failure's code when the run failed (its
// half-written output is deleted by then; the caller reports the failure).
void extractSessionRun(ExtractSession* session, ExtractOptions* options);
// Frees the decoders and wipes the password and the keys.
void extractSessionRelease(ExtractSession* session);

